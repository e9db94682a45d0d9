// NTAG: password, counter, configuration pages and permanent locks. Apart from the counter read,
// these stay silent without an HF reader.

#include "services/tag_operations/hf_tag_operations.h"

namespace tagbench::services {

namespace {

// Runs the optional authentication and the counter read as one task, so the runner reports at most
// one failure for both. Without a password the counter is read directly.
QCoro::Task<QString> authenticateAndReadCounter(reader::HfReader& reader,
                                                std::optional<QString> password) {
    if (password) {
        // The tag refuses a wrong password by not acknowledging it; that is no failure to report.
        const QString acknowledge = co_await reader.authNtag(*password);
        // Returning normally, not throwing, is what keeps the runner from showing a failure
        // notice. The counter is not requested in this case.
        if (acknowledge.isEmpty()) {
            co_return QString();
        }
    }
    // A counter of 42 is returned as "42". An exception from this read goes on to the runner and
    // is reported there.
    const int counter = co_await reader.getNtagNfcCounter();
    co_return QString::number(counter);
}

// Shared by the three lock operations below, so their notices name the tag but not the page or the
// kind of lock. Both texts end in a space for the UID.
const QString kLockFailure = QStringLiteral("Failed to lock configs for tag ");
const QString kLockSuccess = QStringLiteral("Successfully locked configs for tag ");

}  // namespace

// Passes both the new password and its acknowledge value to the reader in one call, with no check
// of their length or format here.
QCoro::Task<void> HfTagOperations::changeNtagPassword(QString password, QString acknowledge) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.setNtagAuth(password, acknowledge);
    };
    co_await m_runner.run<void>(
        notices(std::nullopt, QStringLiteral("Failed to write auth on tag "),
                QStringLiteral("Successfully wrote auth on tag ")),
        call);
}

QCoro::Task<QString> HfTagOperations::readNTagCounter(std::optional<QString> password) {
    // The password is copied into the call and again into the coroutine it starts, so neither
    // depends on the caller's string.
    const Runner::Call<QString> call = [=](reader::HfReader& reader, const QString&) {
        return authenticateAndReadCounter(reader, password);
    };
    const auto counter = co_await m_runner.run<QString>(
        notices(QStringLiteral("Failed to read nfc counter"),
                QStringLiteral("Failed to read nfc counter from tag ")),
        call);
    // A failure and a rejected password both end as an empty string; only the failure comes with a
    // notice.
    co_return counter.value_or(QString());
}

QCoro::Task<rfid::NtagCounterConfiguration> HfTagOperations::getNTagCounterConfig() {
    const Runner::Call<rfid::NtagCounterConfiguration> call = [](reader::HfReader& reader,
                                                                 const QString&) {
        return reader.getNtagCounterConfiguration();
    };
    const auto configuration = co_await m_runner.run<rfid::NtagCounterConfiguration>(
        notices(std::nullopt, QStringLiteral("Failed to get counter config for tag ")), call);
    // The fallback equals a tag with both settings off, so the return value alone does not show
    // that the read failed; the notice does.
    co_return configuration.value_or(rfid::NtagCounterConfiguration{false, false});
}

// The two flags are written together, so a caller changing one must pass the current state of the
// other as well.
QCoro::Task<bool> HfTagOperations::setNTagCounterConfig(bool enableNfcCounter,
                                                        bool enablePasswordProtection) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.setNtagCounterConfiguration(enableNfcCounter, enablePasswordProtection);
    };
    // No success text is passed; the caller gets the outcome as a bool and can decide itself what
    // to show.
    auto result = co_await m_runner.run<void>(
        notices(std::nullopt, QStringLiteral("Failed to write counter config on tag ")), call);
    co_return result;
}

QCoro::Task<rfid::NtagAccessConfiguration> HfTagOperations::getNTagAccessConfig() {
    const Runner::Call<rfid::NtagAccessConfiguration> call = [](reader::HfReader& reader,
                                                                const QString&) {
        return reader.getNtagAccessConfiguration();
    };
    const auto configuration = co_await m_runner.run<rfid::NtagAccessConfiguration>(
        notices(std::nullopt, QStringLiteral("Failed to get access config for tag ")), call);
    // Page 4 without read protection and with limit 0 is also a possible reading, so these values
    // do not prove that the tag answered.
    co_return configuration.value_or(rfid::NtagAccessConfiguration{4, false, 0});
}

// Page, protection and limit go to the reader in a single call and unchecked here. To change just
// one of them, pass the others with their present values.
QCoro::Task<bool> HfTagOperations::setNTagAccessConfig(int page, bool readProtection,
                                                       int authLimit) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.setNtagAccessConfiguration(page, readProtection, authLimit);
    };
    auto result = co_await m_runner.run<void>(
        notices(std::nullopt, QStringLiteral("Failed to write access config on tag ")), call);
    co_return result;
}

QCoro::Task<rfid::NtagMirrorConfiguration> HfTagOperations::getNTagMirrorConfig() {
    const Runner::Call<rfid::NtagMirrorConfiguration> call = [](reader::HfReader& reader,
                                                                const QString&) {
        return reader.getNtagMirrorConfiguration();
    };
    const auto configuration = co_await m_runner.run<rfid::NtagMirrorConfiguration>(
        notices(std::nullopt, QStringLiteral("Failed to get mirror config for tag ")), call);
    // As with the other reads, a failure is visible only in the notice; the returned mode `off`
    // may equally come from the tag.
    co_return configuration.value_or(
        rfid::NtagMirrorConfiguration{rfid::NtagMirrorMode::off, 4, 0});
}

// Mode, page and byte form one setting and are sent together, also when the mode is `off`.
QCoro::Task<bool> HfTagOperations::setNTagMirrorConfig(rfid::NtagMirrorMode mode, int page,
                                                       int byte) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.setNtagMirrorConfiguration(mode, page, byte);
    };
    auto result = co_await m_runner.run<void>(
        notices(std::nullopt, QStringLiteral("Failed to write mirror config on tag ")), call);
    co_return result;
}

QCoro::Task<bool> HfTagOperations::getNTagModulationConfig() {
    const Runner::Call<bool> call = [](reader::HfReader& reader, const QString&) {
        return reader.getNtagModulationConfiguration();
    };
    const auto enabled = co_await m_runner.run<bool>(
        notices(std::nullopt, QStringLiteral("Failed to get modulation config for tag ")), call);
    // False means either that modulation is disabled or that it could not be read.
    co_return enabled.value_or(false);
}

QCoro::Task<bool> HfTagOperations::setNTagModulationConfig(bool enableModulation) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.setNtagModulationConfiguration(enableModulation);
    };
    auto result = co_await m_runner.run<void>(
        notices(std::nullopt, QStringLiteral("Failed to write modulation config on tag ")), call);
    co_return result;
}

// Only a true result is conclusive.
QCoro::Task<bool> HfTagOperations::getNTagConfigsLocked() {
    const Runner::Call<bool> call = [](reader::HfReader& reader, const QString&) {
        return reader.getNtagConfigurationLock();
    };
    const auto locked = co_await m_runner.run<bool>(
        notices(std::nullopt, QStringLiteral("Failed to check if config are locked for tag ")),
        call);
    // A failed check also gives false, so false must not be taken as proof that the configuration
    // can still be written.
    co_return locked.value_or(false);
}

// The lock cannot be taken back, and no confirmation is asked for here. The caller gets no result;
// success and failure are told through the notices alone.
QCoro::Task<void> HfTagOperations::lockNTagConfigsPermanently() {
    const Runner::Call<void> call = [](reader::HfReader& reader, const QString&) {
        return reader.lockNtagConfigurationPermanently();
    };
    co_await m_runner.run<void>(notices(std::nullopt, kLockFailure, kLockSuccess), call);
}

// Locks the single page given, for good. The number is forwarded as it is, so a wrong page is not
// caught at this level.
QCoro::Task<void> HfTagOperations::lockNTagPagePermanently(int page) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.lockNtagPagePermanently(page);
    };
    co_await m_runner.run<void>(notices(std::nullopt, kLockFailure, kLockSuccess), call);
}

// Uses the reader's block-lock command, not the page lock above, although the notices read the
// same. The page is again forwarded unchecked.
QCoro::Task<void> HfTagOperations::lockNTagBlockLockPermanently(int page) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.setNtagBlockLock(page);
    };
    co_await m_runner.run<void>(notices(std::nullopt, kLockFailure, kLockSuccess), call);
}

}  // namespace tagbench::services
