/*
 * Puts the older ASCII readers behind the same UhfReader interface as the other UHF readers, so
 * calling code can hold one without a special case. The overrides span inventory, radio settings,
 * antennas, tag memory and feedback, and the class declares no fields of its own. Callers must be
 * ready for an exception from these operations instead of a result.
 */
#pragma once

#include "reader/settings/uhf_ascii_reader_settings.h"
#include "reader/uhf_reader.h"

namespace tagbench::reader {

// A UHF reader of the older ASCII command family: recognised and connected, but it offers no
// operations; each fails with UnimplementedException before anything is sent.
class UhfReaderAscii : public UhfReader {
    Q_OBJECT
public:
    // The unique_ptr hands ownership of the settings record to the reader. The transport comes as
    // a raw pointer, so this signature transfers no ownership of it; a non-null parent deletes the
    // reader along with its other QObject children.
    UhfReaderAscii(device::CommInterface* transport,
                   std::unique_ptr<UhfAsciiReaderSettings> settings, QObject* parent = nullptr);

    QCoro::Task<UhfInventoryResults> inventory() override;
    QCoro::Task<void> startContinuousInventory() override;
    QCoro::Task<void> stopContinuousInventory() override;
    QCoro::Task<QList<int>> getOutputPower() override;
    QCoro::Task<void> setOutputPower(QList<int> values) override;
    QCoro::Task<int> getQ() override;
    QCoro::Task<void> setQ(int qStart, int qMin, int qMax) override;
    QCoro::Task<rfid::UhfReaderRegion> getRegion() override;
    QCoro::Task<void> setRegion(QString region) override;
    QCoro::Task<int> getInvAntenna() override;
    QCoro::Task<void> setInvAntenna(int antenna) override;
    QCoro::Task<QList<int>> getMuxAntenna() override;
    QCoro::Task<void> setMuxAntenna(QList<int> antennas) override;
    QCoro::Task<rfid::UhfInvSettings> getInventorySettings() override;
    QCoro::Task<void> setInventorySettings(rfid::UhfInvSettings settings) override;
    // The mask may be absent here and in write, while the lock, unlock, kill and password calls
    // take a plain QString and so need one from the caller.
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
    QCoro::Task<void> playFeedback(int feedback) override;
};

}  // namespace tagbench::reader
