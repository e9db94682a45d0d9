#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "reader/reader.h"
#include "reader/settings/uhf_reader_settings.h"
#include "rfid/uhf_inv_settings.h"
#include "rfid/uhf_inventory_result.h"
#include "rfid/uhf_reader_region.h"
#include "rfid/uhf_rw_result.h"

namespace tagbench::reader {

using UhfInventoryResults = QList<std::shared_ptr<rfid::UhfInventoryResult>>;

// What the services ask of an EPC Gen2 reader. Memory banks are passed as their protocol words
// ("EPC", "TID", "USR", "PC", "LCK", "KILL"); masks, data and passwords as hexadecimal text.
class UhfReader : public Reader {
    Q_OBJECT
public:
    // Hides the base accessor to give the UHF type. The unchecked cast relies on the constructor,
    // which accepts only UhfReaderSettings and hands them to Reader.
    UhfReaderSettings& settings() { return static_cast<UhfReaderSettings&>(Reader::settings()); }
    const UhfReaderSettings& settings() const {
        return static_cast<const UhfReaderSettings&>(Reader::settings());
    }

    bool offers(ReaderFeature feature) const override;
    bool offersInventory(InventoryMode mode) const override;
    QCoro::Task<InventoryBatch> takeInventory(InventoryMode mode) override;
    QCoro::Task<void> startInventory(InventoryMode mode) override;
    QCoro::Task<void> stopInventory(InventoryMode mode) override;
    QStringList inventoryColumns(bool withTid, bool withRssi, int antennas) const override;

    virtual QCoro::Task<UhfInventoryResults> inventory() = 0;
    // Reached through startInventory in plain mode; stopContinuousInventory is its counterpart
    // behind stopInventory.
    virtual QCoro::Task<void> startContinuousInventory() = 0;
    virtual QCoro::Task<void> stopContinuousInventory() = 0;

    virtual QCoro::Task<QList<int>> getOutputPower() = 0;
    // One value per antenna, antenna 1 first.
    virtual QCoro::Task<void> setOutputPower(QList<int> values) = 0;
    virtual QCoro::Task<int> getQ() = 0;
    virtual QCoro::Task<void> setQ(int qStart, int qMin, int qMax) = 0;
    virtual QCoro::Task<rfid::UhfReaderRegion> getRegion() = 0;
    virtual QCoro::Task<void> setRegion(QString region) = 0;
    virtual QCoro::Task<int> getInvAntenna() = 0;
    // Redeclared as pure, so a concrete UHF reader has to supply its own version; the same goes
    // for the other "override = 0" methods.
    QCoro::Task<void> setInvAntenna(int antenna) override = 0;
    virtual QCoro::Task<QList<int>> getMuxAntenna() = 0;
    virtual QCoro::Task<void> setMuxAntenna(QList<int> antennas) = 0;
    QCoro::Task<rfid::UhfInvSettings> getInventorySettings() override = 0;
    QCoro::Task<void> setInventorySettings(rfid::UhfInvSettings settings) override = 0;

    // Gives one entry per tag line, so a tag that could not be read appears with ok false. The
    // mask is optional in the type, but UhfReaderAt throws when it is absent.
    virtual QCoro::Task<QList<rfid::UhfRwResult>> read(QString membank, int start, int length,
                                                       std::optional<QString> mask) = 0;
    // UhfReaderAt accepts only hexadecimal data, and throws when a tag reports a refusal text.
    virtual QCoro::Task<QList<rfid::UhfRwResult>> write(QString membank, int start, QString data,
                                                        std::optional<QString> mask) = 0;
    virtual QCoro::Task<void> lockMembank(QString membank, QString password, QString mask) = 0;
    virtual QCoro::Task<void> unlockMembank(QString membank, QString password, QString mask) = 0;
    virtual QCoro::Task<void> lockMembankPermanently(QString membank, QString password,
                                                     QString mask) = 0;
    virtual QCoro::Task<void> killTag(QString password, QString mask) = 0;
    // membank "KILL" writes the kill password, "LCK" the access password.
    virtual QCoro::Task<void> setPassword(QString membank, QString password, QString newPassword,
                                          QString mask) = 0;
    QCoro::Task<void> playFeedback(int feedback) override = 0;

    // The PC word of the tags the mask addresses (bank word "PC", two bytes), which no screen
    // offers: commissioning reads it and writes its length bits when an EPC changes its length.
    // Readers without it fail with UnimplementedException.
    virtual QCoro::Task<QList<rfid::UhfRwResult>> readPcWord(QString mask);
    virtual QCoro::Task<QList<rfid::UhfRwResult>> writePcWord(QString pcHex, QString mask);

    // Power, Q and region, then the antenna choices when there is more than one antenna.
    QCoro::Task<void> loadDeviceSettings() override;

protected:
    // Takes ownership of the settings and passes them on to Reader.
    UhfReader(device::CommInterface* transport, std::unique_ptr<UhfReaderSettings> settings,
              QObject* parent = nullptr);
};

}  // namespace tagbench::reader
