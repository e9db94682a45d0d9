#include "services/config/reader_config_notifier.h"

#include <QPointer>

#include "reader/hf_reader.h"
#include "reader/settings/config_tree.h"
#include "reader/uhf/uhf_reader_at.h"
#include "rfid/argument_error.h"
#include "rfid/detached_task.h"
#include "services/frame/logging_notifier.h"
#include "services/frame/snack_bar_state_notifier.h"

namespace tagbench {

namespace {

const QString checkFailedText = QStringLiteral("Failed to check inventory settings");
const QString invSettingsFailedText = QStringLiteral("Failed to change inventory settings");
const QString readerModeFailedText = QStringLiteral("Failed to set reader mode");
constexpr int positiveFeedback = 1;
constexpr int negativeFeedback = 2;

}  // namespace

ReaderConfigNotifier::ReaderConfigNotifier(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

// ---- Live values ----

int ReaderConfigNotifier::antennaCount() const {
    const std::shared_ptr<const Reader> reader = currentReader();
    return reader ? reader->settings().antennaCount : 1;
}

int ReaderConfigNotifier::inventoryAntenna() const {
    const std::shared_ptr<const Reader> reader = currentReader();
    return reader ? reader->settings().inventoryAntenna : 1;
}

bool ReaderConfigNotifier::hasBeeper() const {
    const std::shared_ptr<const Reader> reader = currentReader();
    return reader && reader->settings().hasBeeper();
}

std::optional<HfReaderMode> ReaderConfigNotifier::hfReaderMode() const {
    const std::shared_ptr<const Reader> reader = currentReader();
    if (!reader || !reader->settings().isHfDevice())
        return std::nullopt;
    const auto* hf = dynamic_cast<const HfReaderSettings*>(&reader->settings());
    if (!hf || !hf->mode)
        return std::nullopt;
    return fromProtocolWord<HfReaderMode>(*hf->mode);
}

const UhfInvSettings* ReaderConfigNotifier::switches() const {
    // Right after a new connection, before the switches are forgotten and read again, the ones
    // held still belong to the previous reader.
    const std::shared_ptr<Reader> reader = currentReader();
    return m_invSettings && reader && reader == m_switchesOf.lock() ? &*m_invSettings : nullptr;
}

std::optional<UhfInvSettings> ReaderConfigNotifier::invSettings() const {
    const UhfInvSettings* known = switches();
    return known ? std::optional<UhfInvSettings>(*known) : std::nullopt;
}

bool ReaderConfigNotifier::withTid() const {
    const UhfInvSettings* known = switches();
    return known && known->tid;
}

bool ReaderConfigNotifier::withRssi() const {
    const UhfInvSettings* known = switches();
    return known && known->rssi;
}

QList<bool> ReaderConfigNotifier::outputStates() const {
    const std::shared_ptr<const Reader> reader = currentReader();
    return reader ? reader->settings().outputStates : QList<bool>();
}

QList<bool> ReaderConfigNotifier::inputStates() const {
    const std::shared_ptr<const Reader> reader = currentReader();
    return reader ? reader->settings().inputStates : QList<bool>();
}

std::optional<ConfigElementList> ReaderConfigNotifier::config() const {
    const std::shared_ptr<Reader> reader = currentReader();
    if (!reader)
        return std::nullopt;
    return getConfigElements(*reader);
}

bool ReaderConfigNotifier::isConfigAvailable() const {
    const std::shared_ptr<Reader> reader = currentReader();
    return reader && !getConfigElements(*reader).isEmpty() && reader->settings().isActive();
}

// ---- Loading after connect ----

QCoro::Task<void> ReaderConfigNotifier::onConnected() {
    m_invSettings.reset();
    const std::shared_ptr<Reader> reader = currentReader();
    const QPointer<ReaderConfigNotifier> alive(this);
    co_await checkDeviceSettings();
    if (!alive) {
        co_return;  // the program is closing
    }
    // A link lost while the settings loaded has been reported already; the switches of a reader
    // that is gone are nothing to check.
    if (reader && currentReader() != reader) {
        co_return;
    }
    co_await checkInventorySettings();
}

QCoro::Task<void> ReaderConfigNotifier::checkDeviceSettings() {
    const std::shared_ptr<Reader> reader = currentReader();
    if (!reader) {
        reportMissingReader(checkFailedText);
        co_return;
    }
    const QPointer<ReaderConfigNotifier> alive(this);
    try {
        co_await reader->loadDeviceSettings();
    } catch (...) {
        if (!alive) {
            co_return;
        }
        logError(QStringLiteral("Failed to load the device settings"), std::current_exception());
    }
    if (!alive) {
        co_return;  // the program is closing
    }
    emit changed();
}

QCoro::Task<void> ReaderConfigNotifier::checkInventorySettings() {
    co_await readInvSettings();
}

QCoro::Task<std::optional<UhfInvSettings>> ReaderConfigNotifier::readInvSettings() {
    const std::shared_ptr<Reader> reader = currentReader();
    if (!reader) {
        reportMissingReader(checkFailedText);
        co_return std::nullopt;
    }
    auto* uhf = qobject_cast<UhfReader*>(reader.get());
    if (!uhf)
        co_return std::nullopt;
    const QPointer<ReaderConfigNotifier> alive(this);
    try {
        const UhfInvSettings read = co_await uhf->getInventorySettings();
        if (!alive) {
            co_return std::nullopt;  // the program is closing
        }
        m_invSettings = read;
        m_switchesOf = reader;
    } catch (...) {
        if (!alive) {
            co_return std::nullopt;
        }
        logError(QStringLiteral("Failed to read the inventory settings"), std::current_exception());
        co_return std::nullopt;
    }
    const UhfInvSettings read = *m_invSettings;
    // Only now, so the columns follow the reader's TID and RSSI from the first inventory on.
    reloadHeaders();
    emit changed();
    co_return read;
}

QCoro::Task<bool> ReaderConfigNotifier::writeInvSettings(UhfInvSettings switches) {
    const std::shared_ptr<Reader> reader = currentReader();
    if (!reader) {
        reportMissingReader(invSettingsFailedText);
        co_return false;
    }
    auto* uhf = qobject_cast<UhfReader*>(reader.get());
    if (!uhf) {
        logError(QStringLiteral("Inventory switches need a UHF reader"));
        showError(invSettingsFailedText);
        co_return false;
    }
    const QPointer<ReaderConfigNotifier> alive(this);
    try {
        co_await uhf->setInventorySettings(switches);
    } catch (...) {
        if (!alive) {
            co_return false;
        }
        logError(invSettingsFailedText, std::current_exception());
        showError(invSettingsFailedText);
        co_return false;
    }
    if (!alive) {
        co_return true;  // the program is closing
    }
    // A disconnect meanwhile left a new reader or none; its switches are not these.
    if (currentReader() != reader)
        co_return true;
    m_invSettings = switches;
    m_switchesOf = reader;
    if (auto* record = dynamic_cast<UhfAtReaderSettings*>(&uhf->settings()))
        record->inventorySettings = switches;
    reloadHeaders();
    emit changed();
    co_return true;
}

// ---- Actions ----

QCoro::Task<bool> ReaderConfigNotifier::changeConfigValue(ConfigElementPtr element) {
    const QString failedText =
        QStringLiteral("Failed to set config ") + (element ? element->name : QString());
    const QPointer<ReaderConfigNotifier> alive(this);
    std::exception_ptr failure;
    try {
        // Held until the write is done, so the element's reader stays alive meanwhile.
        const std::shared_ptr<Reader> reader = currentReader();
        if (!reader)
            throw ReaderException(readerMissingLine());
        if (!element)
            throw ArgumentError(QStringLiteral("element"), QStringLiteral("Must not be null"));
        co_await element->callSetter();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return false;  // the program is closing
    }
    if (failure) {
        logError(failedText, failure);
        showError(failedText);
    }
    emit changed();
    co_return !failure;
}

QCoro::Task<void> ReaderConfigNotifier::toggleAntenna(int index) {
    if (index < 0 || index >= antennaCount())
        co_return;
    const std::shared_ptr<Reader> reader = currentReader();
    if (!reader) {
        reportMissingReader(QStringLiteral("Failed to toggle antenna"));
        co_return;
    }
    if (auto* uhf = qobject_cast<UhfReader*>(reader.get())) {
        const QPointer<ReaderConfigNotifier> alive(this);
        try {
            co_await uhf->setInvAntenna(index + 1);
        } catch (...) {
            if (!alive) {
                co_return;
            }
            logError(QStringLiteral("Failed to toggle antenna"), std::current_exception());
        }
        if (!alive) {
            co_return;  // the program is closing
        }
    }
    emit changed();
}

QCoro::Task<void> ReaderConfigNotifier::toggleOutput(int index) {
    if (index < 0 || index >= outputStates().size())
        co_return;
    const std::shared_ptr<Reader> reader = currentReader();
    if (!reader) {
        reportMissingReader(QStringLiteral("Failed to toggle output"));
        co_return;
    }
    if (auto* at = qobject_cast<UhfReaderAt*>(reader.get())) {
        // Flipped in the record at once so the panel follows the click; all outputs go in one
        // command.
        QList<bool>& states = at->settings().outputStates;
        const bool before = states.at(index);
        states[index] = !before;
        const QPointer<ReaderConfigNotifier> alive(this);
        try {
            co_await at->setOutputStates(states);
        } catch (...) {
            if (!alive) {
                co_return;
            }
            logError(QStringLiteral("Failed to toggle output"), std::current_exception());
            // The reader kept its outputs; showing the flipped state would claim otherwise.
            if (index < states.size())
                states[index] = before;
        }
        if (!alive) {
            co_return;  // the program is closing
        }
    }
    emit changed();
}

QCoro::Task<void> ReaderConfigNotifier::playPositiveFeedback() {
    return playFeedback(positiveFeedback);
}

QCoro::Task<void> ReaderConfigNotifier::playNegativeFeedback() {
    return playFeedback(negativeFeedback);
}

QCoro::Task<void> ReaderConfigNotifier::playFeedback(int code) {
    const std::shared_ptr<Reader> reader = currentReader();
    if (!reader) {
        reportMissingReader(QStringLiteral("Failed to play feedback"));
        co_return;
    }
    const QPointer<ReaderConfigNotifier> alive(this);
    try {
        if (auto* hf = qobject_cast<HfReader*>(reader.get())) {
            co_await hf->playFeedback(code);
        } else if (auto* uhf = qobject_cast<UhfReader*>(reader.get())) {
            co_await uhf->playFeedback(code);
        }
    } catch (...) {
        if (!alive) {
            co_return;  // the program is closing
        }
        logError(QStringLiteral("Failed to play feedback"), std::current_exception());
    }
}

QCoro::Task<void> ReaderConfigNotifier::setHfReaderMode(std::optional<HfReaderMode> mode) {
    if (!mode)
        co_return;
    const std::shared_ptr<Reader> reader = currentReader();
    auto* hf = qobject_cast<HfReader*>(reader.get());
    if (!hf) {
        logError(reader ? QStringLiteral("Reader mode needs an HF reader") : readerMissingLine());
        showError(readerModeFailedText);
        co_return;
    }
    const QPointer<ReaderConfigNotifier> alive(this);
    try {
        co_await hf->setMode(protocolWord(*mode));
    } catch (...) {
        if (!alive) {
            co_return;
        }
        logError(readerModeFailedText, std::current_exception());
        showError(readerModeFailedText);
        co_return;
    }
    if (!alive) {
        co_return;  // the program is closing
    }
    emit changed();
}

void ReaderConfigNotifier::setWithRssi(bool on) {
    if (m_invSettings)
        m_invSettings->rssi = on;
    reloadHeaders();
    emit changed();
    startDetached(changeInvSettings(true, false), QStringLiteral("RSSI switch"));
}

void ReaderConfigNotifier::setWithTid(bool on) {
    if (m_invSettings)
        m_invSettings->tid = on;
    reloadHeaders();
    emit changed();
    startDetached(changeInvSettings(false, true), QStringLiteral("TID switch"));
}

QCoro::Task<void> ReaderConfigNotifier::changeInvSettings(bool changedWithRssi,
                                                          bool changedWithTid) {
    const std::shared_ptr<Reader> reader = currentReader();
    if (!reader) {
        reportMissingReader(invSettingsFailedText);
        co_return;
    }
    if (!m_invSettings) {
        logError(QStringLiteral("The inventory settings were never read"));
        showError(invSettingsFailedText);
        co_return;
    }
    auto* uhf = qobject_cast<UhfReader*>(reader.get());
    if (!uhf)
        co_return;

    // Fast start and only-new-tags come from the reader's record, which the configuration dialog
    // writes; sending this service's older copy would silently undo the operator's choice there.
    UhfInvSettings switches = *m_invSettings;
    auto* record = dynamic_cast<UhfAtReaderSettings*>(&uhf->settings());
    if (record && record->inventorySettings) {
        switches.ont = record->inventorySettings->ont;
        switches.fs = record->inventorySettings->fs;
    }
    const QPointer<ReaderConfigNotifier> alive(this);
    try {
        co_await uhf->setInventorySettings(switches);
    } catch (...) {
        if (!alive) {
            co_return;
        }
        logError(invSettingsFailedText, std::current_exception());
        if (m_invSettings && changedWithTid)
            m_invSettings->tid = !m_invSettings->tid;
        if (m_invSettings && changedWithRssi)
            m_invSettings->rssi = !m_invSettings->rssi;
        showError(invSettingsFailedText);
        emit changed();
        co_return;
    }
    if (!alive) {
        co_return;  // the program is closing
    }
    // Both copies now hold what the reader has, so neither side's next write undoes the other.
    if (m_invSettings) {
        m_invSettings->ont = switches.ont;
        m_invSettings->fs = switches.fs;
    }
    if (record)
        record->inventorySettings = switches;
    emit changed();
}

// ---- Helpers ----

std::shared_ptr<Reader> ReaderConfigNotifier::currentReader() const {
    return m_services.reader ? m_services.reader() : nullptr;
}

QString ReaderConfigNotifier::readerMissingLine() const {
    const QString hardwareName = m_services.hardwareName ? m_services.hardwareName() : QString();
    return QStringLiteral(
               "Reader is null! Check if ReaderDeviceConnector._connectReader contains a case "
               "for ") +
           hardwareName;
}

void ReaderConfigNotifier::logError(const QString& message, std::exception_ptr error) const {
    if (m_services.log)
        m_services.log->error(message, error);
}

void ReaderConfigNotifier::showError(const QString& text) const {
    if (m_services.snackBar)
        m_services.snackBar->showError(text);
}

void ReaderConfigNotifier::reportMissingReader(const QString& operatorText) const {
    logError(readerMissingLine());
    showError(operatorText);
}

void ReaderConfigNotifier::reloadHeaders() const {
    if (m_services.reloadAvailableHeaders)
        m_services.reloadAvailableHeaders();
}

}  // namespace tagbench
