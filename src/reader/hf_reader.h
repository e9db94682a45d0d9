#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "reader/reader.h"
#include "reader/settings/hf_reader_settings.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/hf_tag.h"
#include "rfid/hf_tag_records.h"
#include "rfid/mfc_key_type.h"
#include "rfid/ntag_mirror_mode.h"
#include "rfid/tag_type.h"

namespace tagbench::reader {

using HfInventoryResults = QList<std::shared_ptr<rfid::HfInventoryResult>>;

// What the services ask of a 13.56 MHz reader. Block data, requests and keys travel as
// hexadecimal text.
class HfReader : public Reader {
    Q_OBJECT
public:
    // The cast is unchecked. It relies on the constructor accepting only an HfReaderSettings
    // record, so the base must never be given a record of another type.
    HfReaderSettings& settings() { return static_cast<HfReaderSettings&>(Reader::settings()); }
    const HfReaderSettings& settings() const {
        return static_cast<const HfReaderSettings&>(Reader::settings());
    }

    bool offers(ReaderFeature feature) const override;
    bool offersInventory(InventoryMode mode) const override;
    QCoro::Task<InventoryBatch> takeInventory(InventoryMode mode) override;
    QCoro::Task<void> startInventory(InventoryMode mode) override;
    QCoro::Task<void> stopInventory(InventoryMode mode) override;
    QStringList inventoryColumns(bool withTid, bool withRssi, int antennas) const override;

    virtual QCoro::Task<HfInventoryResults> inventory() = 0;
    virtual QCoro::Task<void> startContinuousInventory() = 0;
    virtual QCoro::Task<void> stopContinuousInventory() = 0;
    // Declared again as pure although the base already has it, so that each concrete HF reader
    // must supply its own version.
    QCoro::Task<QHash<QString, rfid::TagType>> detectTagTypes() override = 0;
    QCoro::Task<void> setMode(QString mode) override = 0;
    virtual QCoro::Task<void> setAfi(int afi) = 0;
    virtual QCoro::Task<void> setRadioInterface(int modulation, QString subcarrier) = 0;
    QCoro::Task<void> playFeedback(int feedback) override = 0;
    QCoro::Task<void> selectTag(rfid::HfTag tag) override = 0;
    QCoro::Task<void> deselectTag() override = 0;

    virtual QCoro::Task<QString> read(int block) = 0;
    // The option flag has three states here: true, false, or no value when the caller leaves the
    // choice open. The AFI and DSFID calls below take a plain bool, so their callers must decide.
    virtual QCoro::Task<void> write(int block, QString data, std::optional<bool> optionFlag) = 0;
    virtual QCoro::Task<void> writeAfi(int afi, bool optionFlag) = 0;
    virtual QCoro::Task<void> writeDsfid(int dsfid, bool optionFlag) = 0;
    virtual QCoro::Task<void> lockAfi(bool optionFlag) = 0;
    virtual QCoro::Task<void> lockDsfid(bool optionFlag) = 0;
    virtual QCoro::Task<QString> sendIso14Request(QString request) = 0;
    virtual QCoro::Task<QString> readAlike(QString request) = 0;
    virtual QCoro::Task<QString> writeAlike(QString request) = 0;

    // MIFARE Classic grants access sector by sector, so authenticate with a key of the block's
    // sector before using the block calls on it.
    virtual QCoro::Task<void> authMfc(int block, QString key, rfid::MfcKeyType keyType) = 0;
    virtual QCoro::Task<rfid::MfcValueBlock> readMfcBlockValue(int block) = 0;
    virtual QCoro::Task<void> writeMfcValueBlock(int block, int value, int address) = 0;
    // On a MIFARE Classic tag, increment and restore leave their result in an internal buffer. It
    // reaches a block only through a transfer, which is why transferMfcBlockValue is a separate
    // operation.
    virtual QCoro::Task<void> incrementMfcBlockValue(int block, int value) = 0;
    virtual QCoro::Task<void> restoreMfcBlockValue(int block) = 0;
    virtual QCoro::Task<void> transferMfcBlockValue(int block) = 0;
    virtual QCoro::Task<void> setMfcKeys(int block, QString keyA, QString keyB) = 0;
    // Access bits decide which key may read or change the sector, including the keys themselves.
    // An unsuitable combination can shut the sector for good, so compare with getMfcAccessBits
    // before writing.
    virtual QCoro::Task<void> setMfcKeysAndAccessBits(int block, QString keyA, QString keyB,
                                                      rfid::MfcAccessBits accessBits) = 0;
    virtual QCoro::Task<rfid::MfcAccessBits> getMfcAccessBits(int block) = 0;

    virtual QCoro::Task<void> setNtagAuth(QString password, QString acknowledge) = 0;
    // Returns the tag's acknowledge as text, which the caller can compare with the one it stored
    // through setNtagAuth.
    virtual QCoro::Task<QString> authNtag(QString password) = 0;
    virtual QCoro::Task<rfid::NtagAccessConfiguration> getNtagAccessConfiguration() = 0;
    virtual QCoro::Task<void> setNtagAccessConfiguration(int page, bool readProtection,
                                                         int authLimit) = 0;
    virtual QCoro::Task<rfid::NtagMirrorConfiguration> getNtagMirrorConfiguration() = 0;
    virtual QCoro::Task<void> setNtagMirrorConfiguration(rfid::NtagMirrorMode mode, int page,
                                                         int byte) = 0;
    virtual QCoro::Task<rfid::NtagCounterConfiguration> getNtagCounterConfiguration() = 0;
    virtual QCoro::Task<void> setNtagCounterConfiguration(bool enableNfcCounter,
                                                          bool enablePasswordProtection) = 0;
    virtual QCoro::Task<bool> getNtagModulationConfiguration() = 0;
    virtual QCoro::Task<void> setNtagModulationConfiguration(bool enable) = 0;
    virtual QCoro::Task<int> getNtagNfcCounter() = 0;
    virtual QCoro::Task<bool> getNtagConfigurationLock() = 0;
    // Has no counterpart that unlocks; getNtagConfigurationLock reports the state.
    virtual QCoro::Task<void> lockNtagConfigurationPermanently() = 0;
    virtual QCoro::Task<void> setNtagBlockLock(int blockLock) = 0;
    virtual QCoro::Task<void> lockNtagPagePermanently(int page) = 0;

    // Nothing to read for a reader without its own settings commands.
    QCoro::Task<void> loadDeviceSettings() override;

protected:
    // Protected, since only subclasses may build an HF reader. The settings record is handed over
    // to the base, while the transport is passed as a plain pointer.
    HfReader(device::CommInterface* transport, std::unique_ptr<HfReaderSettings> settings,
             QObject* parent = nullptr);
};

}  // namespace tagbench::reader
