#pragma once

#include "reader/hf_reader.h"
#include "reader/settings/hf_ascii_reader_settings.h"

namespace tagbench {

// An HF reader of the older ASCII command family: recognised and connected, but it offers no
// operations; each fails with UnimplementedException before anything is sent. Loading the device
// settings has nothing to read and succeeds.
class HfReaderAscii : public HfReader {
    Q_OBJECT
public:
    HfReaderAscii(CommInterface* transport, std::unique_ptr<HfAsciiReaderSettings> settings,
                  QObject* parent = nullptr);

    QCoro::Task<HfInventoryResults> inventory() override;
    QCoro::Task<void> startContinuousInventory() override;
    QCoro::Task<void> stopContinuousInventory() override;
    QCoro::Task<QHash<QString, TagType>> detectTagTypes() override;
    QCoro::Task<void> setMode(QString mode) override;
    QCoro::Task<void> setAfi(int afi) override;
    QCoro::Task<void> setRadioInterface(int modulation, QString subcarrier) override;
    QCoro::Task<void> playFeedback(int feedback) override;
    QCoro::Task<void> selectTag(HfTag tag) override;
    QCoro::Task<void> deselectTag() override;
    QCoro::Task<QString> read(int block) override;
    QCoro::Task<void> write(int block, QString data, std::optional<bool> optionFlag) override;
    QCoro::Task<void> writeAfi(int afi, bool optionFlag) override;
    QCoro::Task<void> writeDsfid(int dsfid, bool optionFlag) override;
    QCoro::Task<void> lockAfi(bool optionFlag) override;
    QCoro::Task<void> lockDsfid(bool optionFlag) override;
    QCoro::Task<QString> sendIso14Request(QString request) override;
    QCoro::Task<QString> readAlike(QString request) override;
    QCoro::Task<QString> writeAlike(QString request) override;
    QCoro::Task<void> authMfc(int block, QString key, MfcKeyType keyType) override;
    QCoro::Task<MfcValueBlock> readMfcBlockValue(int block) override;
    QCoro::Task<void> writeMfcValueBlock(int block, int value, int address) override;
    QCoro::Task<void> incrementMfcBlockValue(int block, int value) override;
    QCoro::Task<void> restoreMfcBlockValue(int block) override;
    QCoro::Task<void> transferMfcBlockValue(int block) override;
    QCoro::Task<void> setMfcKeys(int block, QString keyA, QString keyB) override;
    QCoro::Task<void> setMfcKeysAndAccessBits(int block, QString keyA, QString keyB,
                                              MfcAccessBits accessBits) override;
    QCoro::Task<MfcAccessBits> getMfcAccessBits(int block) override;
    QCoro::Task<void> setNtagAuth(QString password, QString acknowledge) override;
    QCoro::Task<QString> authNtag(QString password) override;
    QCoro::Task<NtagAccessConfiguration> getNtagAccessConfiguration() override;
    QCoro::Task<void> setNtagAccessConfiguration(int page, bool readProtection,
                                                 int authLimit) override;
    QCoro::Task<NtagMirrorConfiguration> getNtagMirrorConfiguration() override;
    QCoro::Task<void> setNtagMirrorConfiguration(NtagMirrorMode mode, int page, int byte) override;
    QCoro::Task<NtagCounterConfiguration> getNtagCounterConfiguration() override;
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

}  // namespace tagbench
