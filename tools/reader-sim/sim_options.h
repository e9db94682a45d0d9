#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace tagbench::sim {

class ReplayPlayer;

// Everything the command line can set. Fault switches apply to every connection alike.
struct SimOptions {
    QByteArray model = "KESTREL_LR";
    bool tcp = true;
    QString tcpHost = QStringLiteral("127.0.0.1");
    quint16 tcpPort = 10001;
    bool serial = false;
    int tags = 5;
    quint32 seed = 1;
    int rate = 200;
    bool announce = false;
    QByteArray streamOnConnect;  // a command run silently when a client connects
    // Full-power levels chosen for single UHF tags, by population index (from 0), in dBm.
    QList<QPair<int, int>> tagRssi;

    int delayMs = 0;
    bool silent = false;
    QList<QByteArray> failCommands;
    int dropAfter = 0;
    bool garbage = false;
    bool split = false;
    int heartbeatMs = 0;
    bool bootloader = false;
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
