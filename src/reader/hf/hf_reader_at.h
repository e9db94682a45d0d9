#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

#include "reader/continuous_round.h"
#include "reader/hf/hf_answer.h"
#include "reader/hf/hf_command.h"
#include "reader/hf/hf_radio_interface.h"
#include "reader/hf_reader.h"
#include "reader/rejected_lines.h"
#include "reader/settings/hf_at_reader_settings.h"

namespace tagbench::reader {

// The HF reader of the AT command family. Every operation is one row of its command table run
// through execute(): argument check, command and response rule, send, exit-code check and error
// wrapping, so that all of them fail only with reader errors.
class HfReaderAt : public HfReader {
    Q_OBJECT
public:
    HfReaderAt(device::CommInterface* transport, std::unique_ptr<HfAtReaderSettings> settings,
               QObject* parent = nullptr);

    QCoro::Task<HfInventoryResults> inventory() override;
    QCoro::Task<void> startContinuousInventory() override;
    QCoro::Task<void> stopContinuousInventory() override;
    QCoro::Task<QHash<QString, rfid::TagType>> detectTagTypes() override;
    QCoro::Task<void> setMode(QString mode) override;
    // Also refreshes AFI and radio interface, which only mean something in ISO 15693 mode.
    QCoro::Task<std::optional<QString>> getMode();
    QCoro::Task<std::optional<int>> getAfi();
    QCoro::Task<void> setAfi(int afi) override;
    QCoro::Task<HfRadioInterface> getRadioInterface();
    QCoro::Task<void> setRadioInterface(int modulation, QString subcarrier) override;
    QCoro::Task<void> playFeedback(int feedback) override;
    QCoro::Task<void> selectTag(rfid::HfTag tag) override;
    QCoro::Task<void> deselectTag() override;
    QCoro::Task<void> loadDeviceSettings() override;
    void setMaxRoundRows(qsizetype rows) { m_round.setMaxRows(rows); }

    QCoro::Task<QString> read(int block) override;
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

private:
    // The command pattern shared by every operation: the row's text followed by the arguments.
    QCoro::Task<void> execute(HfCommand command, QString arguments = {}, HfResponseRule rule = {});
    // A query that answers one value. Without a usable line it returns `fallback`, or fails when
    // there is none.
    template <typename T>
    QCoro::Task<T> query(HfCommand command, QString arguments, HfAnswer<T> (*parse)(QStringView),
                         std::optional<T> fallback = std::nullopt);
    // A raw request: any line is the answer, returned as the reader sent it.
    QCoro::Task<QString> request(HfCommand command, QString arguments);

    void handleCinvUrc(const QString& line);
    // The round's tags as one batch, stamped with the moment it is handed on.
    void publishRound();
    void resetIso15Settings();

    // Tags of the continuous-inventory round in progress.
    ContinuousRound<rfid::HfTag> m_round;
    RejectedLines m_roundRejected;  // continuous lines skipped since the last round end
};

template <typename T>
QCoro::Task<T> HfReaderAt::query(HfCommand command, QString arguments,
                                 HfAnswer<T> (*parse)(QStringView), std::optional<T> fallback) {
    auto value = std::make_shared<std::optional<T>>();
    HfResponseRule rule;
    rule.accept = [value, parse](const QString& line) {
        HfAnswer<T> answer = parse(line);
        if (answer.wellFormed) {
            *value = std::move(answer.value);
        }
        return answer.wellFormed;
    };
    rule.failOnReaderText = true;
    co_await execute(command, std::move(arguments), std::move(rule));
    if (*value) {
        co_return std::move(**value);
    }
    if (fallback) {
        co_return std::move(*fallback);
    }
    throw ReaderException(QStringLiteral("No usable ") + command.prefix +
                          QStringLiteral(" answer from the reader"));
}

}  // namespace tagbench::reader
