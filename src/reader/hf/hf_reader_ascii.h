/*
 * Declares the reader for the ASCII command family, so that code holding an HfReader can drive it
 * through the same interface as HfReaderAt. Every operation is an override returning a QCoro task,
 * and failures reach the caller through the same co_await as results would. The class adds no
 * state of its own and does not override loadDeviceSettings, so the inherited version runs. The
 * getters getMode, getAfi and getRadioInterface of HfReaderAt have no counterpart here.
 */
#pragma once

#include "reader/hf_reader.h"
#include "reader/settings/hf_ascii_reader_settings.h"

namespace tagbench::reader {

// An HF reader of the older ASCII command family: recognised and connected, but it offers no
// operations; each fails with UnimplementedException before anything is sent. Loading the device
// settings has nothing to read and succeeds.
class HfReaderAscii : public HfReader {
    Q_OBJECT
public:
    // Takes ownership of the settings through the unique_ptr, while the transport arrives as a
    // plain pointer. The settings type is specific to this family, so settings of the AT family
    // cannot be passed by mistake.
    HfReaderAscii(device::CommInterface* transport, std::unique_ptr<HfAsciiReaderSettings> settings,
                  QObject* parent = nullptr);

    QCoro::Task<HfInventoryResults> inventory() override;
    QCoro::Task<void> startContinuousInventory() override;
    QCoro::Task<void> stopContinuousInventory() override;
    QCoro::Task<QHash<QString, rfid::TagType>> detectTagTypes() override;
    // The QString is taken by value, here and in the overrides below, because a coroutine keeps
    // its own copy of a value parameter across suspension, whereas a reference could dangle.
    QCoro::Task<void> setMode(QString mode) override;
    QCoro::Task<void> setAfi(int afi) override;
    QCoro::Task<void> setRadioInterface(int modulation, QString subcarrier) override;
    QCoro::Task<void> playFeedback(int feedback) override;
    QCoro::Task<void> selectTag(rfid::HfTag tag) override;
    QCoro::Task<void> deselectTag() override;
    QCoro::Task<QString> read(int block) override;
    // The optional keeps "no flag given" apart from an explicit false, so the signature must not
    // be reduced to a plain bool as in writeAfi.
    QCoro::Task<void> write(int block, QString data, std::optional<bool> optionFlag) override;
    QCoro::Task<void> writeAfi(int afi, bool optionFlag) override;
    QCoro::Task<void> writeDsfid(int dsfid, bool optionFlag) override;
    QCoro::Task<void> lockAfi(bool optionFlag) override;
    QCoro::Task<void> lockDsfid(bool optionFlag) override;
    QCoro::Task<QString> sendIso14Request(QString request) override;
    QCoro::Task<QString> readAlike(QString request) override;
    QCoro::Task<QString> writeAlike(QString request) override;
    QCoro::Task<void> authMfc(int block, QString key, rfid::MfcKeyType keyType) override;
    QCoro::Task<rfid::MfcValueBlock> readMfcBlockValue(int block) override;
    QCoro::Task<void> writeMfcValueBlock(int block, int value, int address) override;
    QCoro::Task<void> incrementMfcBlockValue(int block, int value) override;
    QCoro::Task<void> restoreMfcBlockValue(int block) override;
    QCoro::Task<void> transferMfcBlockValue(int block) override;
    QCoro::Task<void> setMfcKeys(int block, QString keyA, QString keyB) override;
    // A separate name rather than an overload of setMfcKeys, so a caller has to ask for a change
    // of access bits explicitly.
    QCoro::Task<void> setMfcKeysAndAccessBits(int block, QString keyA, QString keyB,
                                              rfid::MfcAccessBits accessBits) override;
    QCoro::Task<rfid::MfcAccessBits> getMfcAccessBits(int block) override;
    QCoro::Task<void> setNtagAuth(QString password, QString acknowledge) override;
    QCoro::Task<QString> authNtag(QString password) override;
    QCoro::Task<rfid::NtagAccessConfiguration> getNtagAccessConfiguration() override;
    QCoro::Task<void> setNtagAccessConfiguration(int page, bool readProtection,
                                                 int authLimit) override;
    QCoro::Task<rfid::NtagMirrorConfiguration> getNtagMirrorConfiguration() override;
    QCoro::Task<void> setNtagMirrorConfiguration(rfid::NtagMirrorMode mode, int page,
                                                 int byte) override;
    QCoro::Task<rfid::NtagCounterConfiguration> getNtagCounterConfiguration() override;
    QCoro::Task<void> setNtagCounterConfiguration(bool enableNfcCounter,
                                                  bool enablePasswordProtection) override;
    QCoro::Task<bool> getNtagModulationConfiguration() override;
    QCoro::Task<void> setNtagModulationConfiguration(bool enable) override;
    QCoro::Task<int> getNtagNfcCounter() override;
    QCoro::Task<bool> getNtagConfigurationLock() override;
    QCoro::Task<void> lockNtagConfigurationPermanently() override;
    QCoro::Task<void> setNtagBlockLock(int blockLock) override;
    QCoro::Task<void> lockNtagPagePermanently(int page) override;
};

}  // namespace tagbench::reader
