#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace tagbench::sim {

class ReplayPlayer;
class UhfTagPopulation;

// Everything the command line can set. Fault switches apply to every connection alike.
struct SimOptions {
    QByteArray model = "KESTREL_LR";
    bool tcp = true;
    QString tcpHost = QStringLiteral("127.0.0.1");
    quint16 tcpPort = 10001;
    bool serial = false;
    int tags = 5;
    // Tags in the field at a time, walking through the population; 0 puts every tag there.
    int field = 0;
    quint32 seed = 1;
    int rate = 200;
    bool announce = false;
    QByteArray streamOnConnect;  // a command run silently when a client connects
    // Full-power levels chosen for single UHF tags, by population index (from 0), in dBm.
    QList<QPair<int, int>> tagRssi;
    // Keys A and B (six bytes each) of one Mifare Classic sector, on every Mifare Classic card.
    struct MfcSectorKeys {
        int sector;
        QByteArray keyA;
        QByteArray keyB;
    };
    QList<MfcSectorKeys> mfcKeys;
    // HF tags keep what was written to them from one connection to the next.
    bool keepTags = false;

    int delayMs = 0;
    bool silent = false;
    QList<QByteArray> failCommands;
    int dropAfter = 0;
    bool garbage = false;
    bool split = false;
    int heartbeatMs = 0;
    bool bootloader = false;
    // HTML markup in every free text the reader sends: identity texts and failure texts.
    bool markup = false;

    // Commissioning: tags presented in periods of inventories, EPC memory sizes, and a file that
    // gets "TID,EPC" for every EPC or PC write a tag accepted.
    QList<int> fieldPlan;
    int fieldPeriod = 1;
    QList<int> epcMemoryBits;
    QString writeLog;
    // Set by the program with a field plan: one set of UHF tags for every connection.
    UhfTagPopulation* sharedUhfTags = nullptr;

    // A hostile UHF reader: this many antennas, multiplexer ports and pins of each direction
    // whatever its model has (0: the model's own).
    int hostileCounts = 0;
    // Inputs that change on their own: input PIN (from 1) flips after every N answers to the
    // input query, so that a client polling them sees changes counted in its own polls.
    QList<QPair<int, int>> inputToggles;
    // A twin with a bad value before every tag line, Q and antenna answer.
    bool badValues = false;
    // A reader whose continuous round never ends, and one whose AT+INV answer never ends.
    bool endlessRound = false;
    bool endlessAnswer = false;

    QString replayFile;
    bool replayFast = false;
    // Set by the program once the replay file is read; every connection plays from it.
    ReplayPlayer* replay = nullptr;
};

struct SimOptionsResult {
    std::optional<SimOptions> options;
    QString error;  // one line, set when options is empty and help is false
    bool help = false;
    QString helpText;
};

SimOptionsResult parseSimOptions(const QStringList& arguments);

}  // namespace tagbench::sim
