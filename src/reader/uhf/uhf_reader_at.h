#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "reader/continuous_round.h"
#include "reader/rejected_lines.h"
#include "reader/settings/uhf_at_reader_settings.h"
#include "reader/sighting_clock.h"
#include "reader/uhf/uhf_at_command.h"
#include "reader/uhf_reader.h"

namespace tagbench::reader {

struct ImpinjSettings {
    bool fastId = false;
    bool tagFocus = false;
};

struct HighOnTag {
    bool on = false;
    int pin = 1;
    int duration = 200;
};

// The EPC Gen2 reader of the AT command family. Model classes only choose the settings record.
//
// Every operation follows one pattern: check the arguments (nothing is sent when they are
// wrong), send one command of the command table with its response handlers, judge the exit code
// together with the text the handlers kept as the reader's own explanation, and let only reader
// errors out. Queries store what their lines carry as the lines arrive; setters store the values
// they sent only after the reader accepted them.
class UhfReaderAt : public UhfReader {
    Q_OBJECT
public:
    UhfReaderAt(device::CommInterface* transport, std::unique_ptr<UhfAtReaderSettings> settings,
                QObject* parent = nullptr);

    UhfAtReaderSettings& settings() {
        return static_cast<UhfAtReaderSettings&>(Reader::settings());
    }
    const UhfAtReaderSettings& settings() const {
        return static_cast<const UhfAtReaderSettings&>(Reader::settings());
    }

    // Inventories. Each first reads the inventory switches, which decide the layout of the tag
    // lines. Continuous rows are published on batchReceived once per finished round, at the
    // round cap, and what is left of the round when the reader has stopped.
    QCoro::Task<UhfInventoryResults> inventory() override;
    bool offers(ReaderFeature feature) const override;
    bool offersInventory(InventoryMode mode) const override;
    QCoro::Task<InventoryBatch> takeInventory(InventoryMode mode) override;
    QCoro::Task<void> startInventory(InventoryMode mode) override;
    QCoro::Task<void> stopInventory(InventoryMode mode) override;
    QCoro::Task<UhfInventoryResults> muxInventory();
    QCoro::Task<UhfInventoryResults> inventoryReport();
    QCoro::Task<void> startContinuousInventory() override;
    QCoro::Task<void> stopContinuousInventory() override;
    QCoro::Task<void> startContinuousMuxInventory();
    QCoro::Task<void> stopContinuousMuxInventory();
    QCoro::Task<rfid::UhfInvSettings> getInventorySettings() override;
    QCoro::Task<void> setInventorySettings(rfid::UhfInvSettings switches) override;

    // Device settings.
    QCoro::Task<QList<int>> getOutputPower() override;
    QCoro::Task<void> setOutputPower(QList<int> values) override;
    QCoro::Task<rfid::UhfReaderRegion> getRegion() override;
    QCoro::Task<void> setRegion(QString region) override;
    QCoro::Task<int> getQ() override;
    QCoro::Task<void> setQ(int qStart, int qMin, int qMax) override;
    QCoro::Task<int> getInvAntenna() override;
    QCoro::Task<void> setInvAntenna(int antenna) override;
    QCoro::Task<QList<int>> getMuxAntenna() override;
    QCoro::Task<void> setMuxAntenna(QList<int> antennas) override;
    QCoro::Task<QList<int>> getMultiplexer();
    QCoro::Task<void> setMultiplexer(QList<int> sizes);
    QCoro::Task<QString> getSession();
    QCoro::Task<void> setSession(QString session);
    QCoro::Task<int> getRfMode();
    QCoro::Task<void> setRfMode(int mode);
    QCoro::Task<ImpinjSettings> getImpinjSettings();
    QCoro::Task<void> setImpinjSettings(bool fastId, bool tagFocus);
    QCoro::Task<HighOnTag> getHighOnTag();
    QCoro::Task<void> setHighOnTag(bool on, int pin, int duration);
    QCoro::Task<QList<bool>> getInputStates() override;
    QCoro::Task<QList<bool>> getOutputStates();
    QCoro::Task<void> setOutputStates(QList<bool> states) override;
    QCoro::Task<void> playFeedback(int feedback) override;
    // Pins, multiplexer, high-on-tag, RF mode, session and Impinj switches as far as the model has
    // them (a failure there is only logged), then power, Q, region and the antenna choices.
    QCoro::Task<void> loadDeviceSettings() override;

    // Tag memory and security.
    QCoro::Task<QList<rfid::UhfRwResult>> read(QString membank, int start, int length,
                                               std::optional<QString> mask) override;
    QCoro::Task<QList<rfid::UhfRwResult>> write(QString membank, int start, QString data,
                                                std::optional<QString> mask) override;
    QCoro::Task<void> lockMembank(QString membank, QString password, QString mask) override;
    QCoro::Task<void> unlockMembank(QString membank, QString password, QString mask) override;
    QCoro::Task<void> lockMembankPermanently(QString membank, QString password,
                                             QString mask) override;
    QCoro::Task<void> killTag(QString password, QString mask) override;
    QCoro::Task<void> setPassword(QString membank, QString password, QString newPassword,
                                  QString mask) override;
    QCoro::Task<QList<rfid::UhfRwResult>> readPcWord(QString mask) override;
    QCoro::Task<QList<rfid::UhfRwResult>> writePcWord(QString pcHex, QString mask) override;

    // The switches tag lines are parsed against; absent until an inventory read them.
    const std::optional<rfid::UhfInvSettings>& activeInvSettings() const {
        return m_activeInvSettings;
    }
    // Continuous rows collected since the last round end.
    const UhfInventoryResults& pendingResults() const { return m_round.rows(); }
    void setMaxRoundRows(qsizetype rows) { m_round.setMaxRows(rows); }

private:
    using LineHandler = std::function<void(const QString&)>;

    // Sends `command` + `arguments`, hands its response lines to `handler` and judges the exit
    // code with `readerText`, which the handler may fill while the command runs.
    QCoro::Task<void> execute(UhfAtCommand command, QString arguments, LineHandler handler,
                              const QString& readerText,
                              ErrorWrapping wrapping = ErrorWrapping::foreignOnly);
    // A query: its lines are parsed by `handler`; no reader text.
    QCoro::Task<void> query(UhfAtCommand command, LineHandler handler);
    // A setter: every response line becomes the reader text.
    QCoro::Task<void> set(UhfAtCommand command, QString arguments,
                          ErrorWrapping wrapping = ErrorWrapping::foreignOnly);
    // Read and write after the bank check, which the PC word does not pass.
    QCoro::Task<QList<rfid::UhfRwResult>> readBank(QString membank, int start, int length,
                                                   std::optional<QString> mask);
    QCoro::Task<QList<rfid::UhfRwResult>> writeBank(QString membank, int start, QString data,
                                                    std::optional<QString> mask);
    // Lock, unlock, kill and password: a tag line not ending in OK fails the operation.
    QCoro::Task<void> tagCommand(UhfAtCommand command, QString arguments);
    QCoro::Task<void> readActiveInvSettings();
    QCoro::Task<void> startContinuous(UhfAtCommand command, ErrorWrapping wrapping);
    QCoro::Task<void> stopContinuous();

    void handleCinvUrc(const QString& line);
    void handleCinvReportUrc(const QString& line);
    void collect(std::shared_ptr<rfid::UhfInventoryResult> row);
    void publishRound();

    std::optional<rfid::UhfInvSettings> m_activeInvSettings;
    ContinuousRound<std::shared_ptr<rfid::UhfInventoryResult>> m_round;
    RejectedLines m_roundRejected;  // continuous lines skipped since the last round end
    SightingClock m_clock;
};

}  // namespace tagbench::reader
