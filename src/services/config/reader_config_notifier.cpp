/*
 * Presents the connected reader's settings to the program and carries the operator's changes back
 * to the reader. The getters ask the current reader on each call, except for the inventory
 * switches, which are cached here with a weak reference to the reader they came from.
 * onConnected() loads the device settings first and the switches second. The actions are
 * coroutines that hold the reader in a shared_ptr, await its command and check that this object
 * still exists before touching a member again. changed() carries no data, so listeners read the
 * getters anew.
 */
#include "services/config/reader_config_notifier.h"

#include <QPointer>

#include "reader/config/config_tree.h"
#include "rfid/argument_error.h"
#include "rfid/detached_task.h"

namespace tagbench::services {

namespace {

const QString checkFailedText = QStringLiteral("Failed to check inventory settings");
const QString invSettingsFailedText = QStringLiteral("Failed to change inventory settings");
const QString readerModeFailedText = QStringLiteral("Failed to set reader mode");
// Both codes go unchanged to the reader's playFeedback().
constexpr int positiveFeedback = 1;
constexpr int negativeFeedback = 2;

}  // namespace

// The reporter is built from the member, since the parameter has been moved from by then;
// m_services must therefore be declared before m_report.
ReaderConfigNotifier::ReaderConfigNotifier(Services services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_report(OperatorReporter::sinksOf(m_services)) {}

// ---- Live values ----

int ReaderConfigNotifier::antennaCount() const {
    const std::shared_ptr<const reader::Reader> reader = currentReader();
    // Assuming one antenna when there is no reader lets toggleAntenna(0) pass its range check and
    // go on to report the missing reader.
    return reader ? reader->settings().antennaCount : 1;
}

int ReaderConfigNotifier::inventoryAntenna() const {
    const std::shared_ptr<const reader::Reader> reader = currentReader();
    return reader ? reader->settings().inventoryAntenna : 1;
}

bool ReaderConfigNotifier::hasBeeper() const {
    const std::shared_ptr<const reader::Reader> reader = currentReader();
    return reader && reader->settings().hasBeeper();
}

std::optional<ReaderOffer> ReaderConfigNotifier::readerOffer() const {
    const std::shared_ptr<const reader::Reader> reader = currentReader();
    if (!reader) {
        return std::nullopt;
    }
    return offerOf(reader->settings());
}

// nullopt covers no reader, a reader that is not an HF device, and settings that hold no mode.
std::optional<rfid::HfReaderMode> ReaderConfigNotifier::hfReaderMode() const {
    const std::shared_ptr<const reader::Reader> reader = currentReader();
    if (!reader || !reader->settings().isHfDevice()) {
        return std::nullopt;
    }
    const std::optional<QString> mode = reader->settings().readerMode();
    if (!mode) {
        return std::nullopt;
    }
    return rfid::fromProtocolWord<rfid::HfReaderMode>(*mode);
}

// The result points into m_invSettings and is good only until that optional is reset. The callers
// here copy or test it at once; it must not be kept across a co_await.
const rfid::UhfInvSettings* ReaderConfigNotifier::switches() const {
    // Right after a new connection, before the switches are forgotten and read again, the ones
    // held still belong to the previous reader.
    const std::shared_ptr<reader::Reader> reader = currentReader();
    // The test of reader matters: with no reader connected and the previous one destroyed, both
    // pointers would be null and compare equal.
    return m_invSettings && reader && reader == m_switchesOf.lock() ? &*m_invSettings : nullptr;
}

std::optional<rfid::UhfInvSettings> ReaderConfigNotifier::invSettings() const {
    const rfid::UhfInvSettings* known = switches();
    return known ? std::optional<rfid::UhfInvSettings>(*known) : std::nullopt;
}

// Switches not read yet count as off, so false does not prove that the reader has TID off.
bool ReaderConfigNotifier::withTid() const {
    const rfid::UhfInvSettings* known = switches();
    return known && known->tid;
}

bool ReaderConfigNotifier::withRssi() const {
    const rfid::UhfInvSettings* known = switches();
    return known && known->rssi;
}

QList<bool> ReaderConfigNotifier::outputStates() const {
    const std::shared_ptr<const reader::Reader> reader = currentReader();
    return reader ? reader->settings().outputStates : QList<bool>();
}

QList<bool> ReaderConfigNotifier::inputStates() const {
    const std::shared_ptr<const reader::Reader> reader = currentReader();
    return reader ? reader->settings().inputStates : QList<bool>();
}

// nullopt stands for no reader; isConfigAvailable() tests separately for a reader whose element
// list is empty.
std::optional<rfid::ConfigElementList> ReaderConfigNotifier::config() const {
    const std::shared_ptr<reader::Reader> reader = currentReader();
    if (!reader) {
        return std::nullopt;
    }
    return reader::getConfigElements(*reader);
}

bool ReaderConfigNotifier::isConfigAvailable() const {
    const std::shared_ptr<reader::Reader> reader = currentReader();
    return reader && !reader::getConfigElements(*reader).isEmpty() && reader->settings().isActive();
}

// ---- Loading after connect ----

QCoro::Task<void> ReaderConfigNotifier::onConnected() {
    // Dropped before the first co_await, because changeInvSettings() and the two switch setters
    // only test whether m_invSettings is filled, not which reader it belongs to.
    m_invSettings.reset();
    const std::shared_ptr<reader::Reader> reader = currentReader();
    // A QPointer turns null when its object is destroyed. This one lives in the coroutine frame,
    // so it can still be asked after a co_await, when the members may be gone.
    const QPointer<ReaderConfigNotifier> alive(this);
    // A failed load is logged inside and not thrown on, so the switches are still read after one.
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
    // The local shared_ptr keeps this reader alive across the co_await, even if the connection is
    // dropped or replaced meanwhile.
    const std::shared_ptr<reader::Reader> reader = currentReader();
    if (!reader) {
        m_report.reportMissingReader(checkFailedText);
        co_return;
    }
    const QPointer<ReaderConfigNotifier> alive(this);
    try {
        co_await reader->loadDeviceSettings();
    } catch (...) {
        // The handler needs its own check, since m_report is a member and may no longer exist when
        // the exception arrives.
        if (!alive) {
            co_return;
        }
        m_report.logError(QStringLiteral("Failed to load the device settings"),
                          std::current_exception());
    }
    if (!alive) {
        co_return;  // the program is closing
    }
    // Reached after a failed load too, so listeners show whatever the settings hold by then.
    emit changed();
}

QCoro::Task<void> ReaderConfigNotifier::checkInventorySettings() {
    co_await readInvSettings();
}

// Reads the switches, caches them with their reader, then refreshes the headers and emits
// changed(). nullopt covers a missing reader, one without these switches, a failed read and the
// end of this object; a failed read leaves the cache as it was.
QCoro::Task<std::optional<rfid::UhfInvSettings>> ReaderConfigNotifier::readInvSettings() {
    const std::shared_ptr<reader::Reader> reader = currentReader();
    if (!reader) {
        m_report.reportMissingReader(checkFailedText);
        co_return std::nullopt;
    }
    // Not reported as a failure, unlike in writeInvSettings(): this also runs after connecting to
    // readers that have no such switches.
    if (!reader->offers(reader::ReaderFeature::inventorySwitches)) {
        co_return std::nullopt;
    }
    const QPointer<ReaderConfigNotifier> alive(this);
    try {
        const rfid::UhfInvSettings read = co_await reader->getInventorySettings();
        if (!alive) {
            co_return std::nullopt;  // the program is closing
        }
        m_invSettings = read;
        // Must be set along with m_invSettings, since switches() gives the values out only while
        // this names the current reader.
        m_switchesOf = reader;
    } catch (...) {
        if (!alive) {
            co_return std::nullopt;
        }
        m_report.logError(QStringLiteral("Failed to read the inventory settings"),
                          std::current_exception());
        co_return std::nullopt;
    }
    // Copied before the headers reload and the signal, as code run by either could change or reset
    // m_invSettings before the return.
    const rfid::UhfInvSettings read = *m_invSettings;
    // Only now, so the columns follow the reader's TID and RSSI from the first inventory on.
    reloadHeaders();
    emit changed();
    co_return read;
}

// Writes all four switches and updates the cache only once the reader has accepted them. true
// means the write went through, even if this object or the connection has gone since; the cache
// and the record are then left alone.
QCoro::Task<bool> ReaderConfigNotifier::writeInvSettings(rfid::UhfInvSettings switches) {
    const std::shared_ptr<reader::Reader> reader = currentReader();
    if (!reader) {
        m_report.reportMissingReader(invSettingsFailedText);
        co_return false;
    }
    if (!reader->offers(reader::ReaderFeature::inventorySwitches)) {
        m_report.fail(invSettingsFailedText,
                      QStringLiteral("Inventory switches need a UHF reader"));
        co_return false;
    }
    const QPointer<ReaderConfigNotifier> alive(this);
    try {
        co_await reader->setInventorySettings(switches);
    } catch (...) {
        if (!alive) {
            co_return false;
        }
        m_report.logError(invSettingsFailedText, std::current_exception());
        m_report.showError(invSettingsFailedText);
        co_return false;
    }
    if (!alive) {
        co_return true;  // the program is closing
    }
    // A disconnect meanwhile left a new reader or none; its switches are not these.
    if (currentReader() != reader) {
        co_return true;
    }
    m_invSettings = switches;
    m_switchesOf = reader;
    // The record needs the new values too, because changeInvSettings() takes ont and fs from it.
    reader->settings().rememberInventorySettings(switches);
    reloadHeaders();
    emit changed();
    co_return true;
}

// ---- Actions ----

QCoro::Task<bool> ReaderConfigNotifier::changeConfigValue(rfid::ConfigElementPtr element) {
    // Built before element is tested, hence the fallback to an empty name.
    const QString failedText =
        QStringLiteral("Failed to set config ") + (element ? element->name : QString());
    const QPointer<ReaderConfigNotifier> alive(this);
    std::exception_ptr failure;
    try {
        // Held until the write is done, so the element's reader stays alive meanwhile.
        const std::shared_ptr<reader::Reader> reader = currentReader();
        if (!reader) {
            // A missing reader and a null element are thrown into the handler below, so they end
            // in the same log entry, notice and signal as a refused write.
            throw reader::ReaderException(m_report.readerMissingLine());
        }
        if (!element) {
            throw rfid::ArgumentError(QStringLiteral("element"),
                                      QStringLiteral("Must not be null"));
        }
        // TypedConfigElement throws ArgumentError here when the value or the setter is missing,
        // which the same handler catches.
        co_await element->callSetter();
    } catch (...) {
        // Only stored, so that one existence check and one changed() serve success and failure
        // alike.
        failure = std::current_exception();
    }
    if (!alive) {
        co_return false;  // the program is closing
    }
    if (failure) {
        m_report.logError(failedText, failure);
        m_report.showError(failedText);
    }
    emit changed();
    co_return !failure;
}

// An index outside 0 to antennaCount() - 1 is ignored without a report.
QCoro::Task<void> ReaderConfigNotifier::toggleAntenna(int index) {
    if (index < 0 || index >= antennaCount()) {
        co_return;
    }
    const std::shared_ptr<reader::Reader> reader = currentReader();
    if (!reader) {
        m_report.reportMissingReader(QStringLiteral("Failed to toggle antenna"));
        co_return;
    }
    if (reader->offers(reader::ReaderFeature::antennaChoice)) {
        const QPointer<ReaderConfigNotifier> alive(this);
        try {
            // The index counts from 0 and the reader's antennas from 1, so index 2 sends 3.
            co_await reader->setInvAntenna(index + 1);
        } catch (...) {
            if (!alive) {
                co_return;
            }
            m_report.logError(QStringLiteral("Failed to toggle antenna"), std::current_exception());
        }
        if (!alive) {
            co_return;  // the program is closing
        }
    }
    // Also emitted after a logged failure or when the reader offers no antenna choice, so the view
    // returns to what the settings hold.
    emit changed();
}

QCoro::Task<void> ReaderConfigNotifier::toggleOutput(int index) {
    // This bound also covers the element access below; no co_await lies between the two, so the
    // list keeps its size until the flip.
    if (index < 0 || index >= outputStates().size()) {
        co_return;
    }
    const std::shared_ptr<reader::Reader> reader = currentReader();
    if (!reader) {
        m_report.reportMissingReader(QStringLiteral("Failed to toggle output"));
        co_return;
    }
    if (reader->offers(reader::ReaderFeature::outputs)) {
        // Flipped in the record at once so the panel follows the click; all outputs go in one
        // command.
        QList<bool>& states = reader->settings().outputStates;
        const bool before = states.at(index);
        // states refers into the reader's own record, which the shared_ptr keeps alive during the
        // write. With {true, false} and index 1 the record becomes {true, true}, and that whole
        // list is sent.
        states[index] = !before;
        const QPointer<ReaderConfigNotifier> alive(this);
        try {
            co_await reader->setOutputStates(states);
        } catch (...) {
            if (!alive) {
                co_return;
            }
            m_report.logError(QStringLiteral("Failed to toggle output"), std::current_exception());
            // The reader kept its outputs; showing the flipped state would claim otherwise.
            if (index < states.size()) {
                // The size was tested again because the list may have been replaced by a shorter
                // one during the await. Assigning the saved value, rather than flipping once more,
                // does not invert a state refreshed meanwhile.
                states[index] = before;
            }
        }
        if (!alive) {
            co_return;  // the program is closing
        }
    }
    emit changed();
}

QCoro::Task<void> ReaderConfigNotifier::playPositiveFeedback() {
    // Returns the task of playFeedback() directly, without a coroutine frame of its own.
    return playFeedback(positiveFeedback);
}

QCoro::Task<void> ReaderConfigNotifier::playNegativeFeedback() {
    return playFeedback(negativeFeedback);
}

QCoro::Task<void> ReaderConfigNotifier::playFeedback(int code) {
    const std::shared_ptr<reader::Reader> reader = currentReader();
    if (!reader) {
        m_report.reportMissingReader(QStringLiteral("Failed to play feedback"));
        co_return;
    }
    const QPointer<ReaderConfigNotifier> alive(this);
    try {
        // A reader without feedback is passed over silently. No setting changes here, so changed()
        // is not emitted, and a failure is only logged.
        if (reader->offers(reader::ReaderFeature::feedback)) {
            co_await reader->playFeedback(code);
        }
    } catch (...) {
        if (!alive) {
            co_return;  // the program is closing
        }
        m_report.logError(QStringLiteral("Failed to play feedback"), std::current_exception());
    }
}

QCoro::Task<void> ReaderConfigNotifier::setHfReaderMode(std::optional<rfid::HfReaderMode> mode) {
    // No mode means nothing to set, so this ends without a report.
    if (!mode) {
        co_return;
    }
    const std::shared_ptr<reader::Reader> reader = currentReader();
    if (!reader || !reader->offers(reader::ReaderFeature::readerMode)) {
        // One report serves two causes; the reader pointer decides which text the operator gets.
        m_report.fail(readerModeFailedText, reader
                                                ? QStringLiteral("Reader mode needs an HF reader")
                                                : m_report.readerMissingLine());
        co_return;
    }
    const QPointer<ReaderConfigNotifier> alive(this);
    try {
        co_await reader->setMode(rfid::protocolWord(*mode));
    } catch (...) {
        if (!alive) {
            co_return;
        }
        m_report.logError(readerModeFailedText, std::current_exception());
        m_report.showError(readerModeFailedText);
        co_return;
    }
    if (!alive) {
        co_return;  // the program is closing
    }
    // Nothing is stored here: listeners get the mode from hfReaderMode(), which reads the reader's
    // settings.
    emit changed();
}

// Shows the change first and sends it afterwards: cache, headers and signal are updated before
// changeInvSettings() awaits the reader. Its two flags, RSSI then TID, name the switch to flip
// back if the write fails. When no switches have been read, the cache stays empty and
// changeInvSettings() reports that.
void ReaderConfigNotifier::setWithRssi(bool on) {
    if (m_invSettings) {
        m_invSettings->rssi = on;
    }
    reloadHeaders();
    emit changed();
    rfid::startDetached(changeInvSettings(true, false), QStringLiteral("RSSI switch"));
}

// Same order of steps as setWithRssi(), but flagged so that a failed write flips back TID and
// leaves RSSI alone.
void ReaderConfigNotifier::setWithTid(bool on) {
    if (m_invSettings) {
        m_invSettings->tid = on;
    }
    reloadHeaders();
    emit changed();
    rfid::startDetached(changeInvSettings(false, true), QStringLiteral("TID switch"));
}

QCoro::Task<void> ReaderConfigNotifier::changeInvSettings(bool changedWithRssi,
                                                          bool changedWithTid) {
    const std::shared_ptr<reader::Reader> reader = currentReader();
    if (!reader) {
        m_report.reportMissingReader(invSettingsFailedText);
        co_return;
    }
    // The reader takes all four switches in one call, so without a first read there are no values
    // to send for the ones not being changed.
    if (!m_invSettings) {
        m_report.logError(QStringLiteral("The inventory settings were never read"));
        m_report.showError(invSettingsFailedText);
        co_return;
    }
    if (!reader->offers(reader::ReaderFeature::inventorySwitches)) {
        co_return;
    }

    // Fast start and only-new-tags come from the reader's record, which the configuration dialog
    // writes; sending this service's older copy would silently undo the operator's choice there.
    rfid::UhfInvSettings switches = *m_invSettings;
    // If RSSI was just turned on in the cache and ont is on only in the record, the reader gets
    // both on. Without a record the cached ont and fs are sent.
    if (const std::optional<rfid::UhfInvSettings> record =
            reader->settings().knownInventorySettings()) {
        switches.ont = record->ont;
        switches.fs = record->fs;
    }
    const QPointer<ReaderConfigNotifier> alive(this);
    try {
        co_await reader->setInventorySettings(switches);
    } catch (...) {
        if (!alive) {
            co_return;
        }
        m_report.logError(invSettingsFailedText, std::current_exception());
        // m_invSettings is tested again because onConnected() may have reset it during the await.
        // Only the flagged switch is flipped, so a change made to the other one meanwhile
        // survives.
        if (m_invSettings && changedWithTid) {
            m_invSettings->tid = !m_invSettings->tid;
        }
        if (m_invSettings && changedWithRssi) {
            m_invSettings->rssi = !m_invSettings->rssi;
        }
        m_report.showError(invSettingsFailedText);
        emit changed();
        co_return;
    }
    if (!alive) {
        co_return;  // the program is closing
    }
    // Both copies now hold what the reader has, so neither side's next write undoes the other.
    if (m_invSettings) {
        // rssi and tid are not copied back: they were set in the cache before the write, and a
        // setter may have changed them again while it ran.
        m_invSettings->ont = switches.ont;
        m_invSettings->fs = switches.fs;
    }
    reader->settings().rememberInventorySettings(switches);
    emit changed();
}

// ---- Helpers ----

void ReaderConfigNotifier::reloadHeaders() const {
    // The callback is optional; when it is not set, the headers are left as they are.
    if (m_services.reloadAvailableHeaders) {
        m_services.reloadAvailableHeaders();
    }
}

}  // namespace tagbench::services
