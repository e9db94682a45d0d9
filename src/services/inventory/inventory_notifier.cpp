#include "services/inventory/inventory_notifier.h"

#include <QPointer>
#include <QTime>
#include <QTimer>
#include <stdexcept>

#include "reader/hf_reader.h"
#include "reader/uhf/uhf_reader_at.h"
#include "reader/uhf_reader.h"
#include "rfid/detached_task.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/connection/device_connector.h"
#include "services/csv/atomic_file_writer.h"
#include "services/csv/csv_log_writer.h"
#include "services/frame/logging_notifier.h"
#include "services/frame/snack_bar_state_notifier.h"

namespace tagbench {

namespace {

constexpr int kTagDetectMs = 250;

template <typename Row>
QCoro::Task<InventoryBatch> asBatch(QCoro::Task<QList<std::shared_ptr<Row>>> task) {
    const QList<std::shared_ptr<Row>> rows = co_await std::move(task);
    co_return InventoryBatch(rows.cbegin(), rows.cend());
}

bool isUhfOrHf(const Reader& reader) {
    return dynamic_cast<const UhfReader*>(&reader) || dynamic_cast<const HfReader*>(&reader);
}

bool isUhfAt(const Reader& reader) {
    return dynamic_cast<const UhfReaderAt*>(&reader) != nullptr;
}

// The plain operations exist on both families; callers have checked isUhfOrHf.
QCoro::Task<InventoryBatch> plainInventory(Reader& reader) {
    if (auto* uhf = dynamic_cast<UhfReader*>(&reader)) {
        return asBatch(uhf->inventory());
    }
    return asBatch(static_cast<HfReader&>(reader).inventory());
}

QCoro::Task<void> startPlain(Reader& reader) {
    if (auto* uhf = dynamic_cast<UhfReader*>(&reader)) {
        return uhf->startContinuousInventory();
    }
    return static_cast<HfReader&>(reader).startContinuousInventory();
}

QCoro::Task<void> stopPlain(Reader& reader) {
    if (auto* uhf = dynamic_cast<UhfReader*>(&reader)) {
        return uhf->stopContinuousInventory();
    }
    return static_cast<HfReader&>(reader).stopContinuousInventory();
}

QCoro::Task<InventoryBatch> muxRows(Reader& reader) {
    return asBatch(static_cast<UhfReaderAt&>(reader).muxInventory());
}

QCoro::Task<InventoryBatch> reportRows(Reader& reader) {
    return asBatch(static_cast<UhfReaderAt&>(reader).inventoryReport());
}

QCoro::Task<void> startMux(Reader& reader) {
    return static_cast<UhfReaderAt&>(reader).startContinuousMuxInventory();
}

QCoro::Task<void> stopMux(Reader& reader) {
    return static_cast<UhfReaderAt&>(reader).stopContinuousMuxInventory();
}

}  // namespace

// One single-shot inventory: which readers offer it, how it runs and what the operator is told
// when it cannot run or fails.
struct InventoryNotifier::SingleShotInventory {
    const char* name;
    bool (*accepts)(const Reader&);
    QCoro::Task<InventoryBatch> (*run)(Reader&);
    const char* noReader;
    const char* otherKind;
    const char* failure;
};

// One continuous inventory with its own subscription and start/stop flag.
struct InventoryNotifier::ContinuousInventory {
    const char* name;
    bool (*accepts)(const Reader&);
    QCoro::Task<void> (*start)(Reader&);
    QCoro::Task<void> (*stop)(Reader&);
    QMetaObject::Connection InventoryNotifier::*subscription;
    bool InventoryNotifier::*enabled;
    const char* otherKind;
    const char* startFailure;
    const char* stopFailure;
};

const InventoryNotifier::ContinuousInventory& InventoryNotifier::plainContinuous() {
    static const ContinuousInventory kind{"Continuous inventory",
                                          &isUhfOrHf,
                                          &startPlain,
                                          &stopPlain,
                                          &InventoryNotifier::m_contInventorySubscription,
                                          &InventoryNotifier::m_contInventoryEnabled,
                                          "Device does not support cont. inventory",
                                          "Failed to start cont. inventory",
                                          "Failed to stop cont. inventory"};
    return kind;
}

const InventoryNotifier::ContinuousInventory& InventoryNotifier::muxContinuous() {
    static const ContinuousInventory kind{"Continuous mux inventory",
                                          &isUhfAt,
                                          &startMux,
                                          &stopMux,
                                          &InventoryNotifier::m_contMuxInventorySubscription,
                                          &InventoryNotifier::m_contMuxInventoryEnabled,
                                          "Device does not support cont. mux inventory",
                                          "Failed to start cont. mux inventory",
                                          "Failed to stop cont. mux inventory"};
    return kind;
}

InventoryNotifier::InventoryNotifier(Services services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_fileWriter(std::make_unique<AtomicFileWriter>()) {
    if (m_services.connector) {
        m_lastState = m_services.connector->connectionState();
        QObject::connect(m_services.connector, &DeviceConnector::changed, this,
                         &InventoryNotifier::onConnectionChanged);
    }
}

InventoryNotifier::~InventoryNotifier() {
    if (m_logWriter) {
        m_logWriter->stop();
    }
}

// --- Single-shot inventories ---------------------------------------------------------------

QCoro::Task<void> InventoryNotifier::inventory() {
    static const SingleShotInventory kind{"Inventory",
                                          &isUhfOrHf,
                                          &plainInventory,
                                          "Failed to get inventory",
                                          "Device does not support inventory",
                                          "Failed to get inventory"};
    co_await runSingleShot(kind);
}

QCoro::Task<void> InventoryNotifier::muxInventory() {
    static const SingleShotInventory kind{"Mux inventory",
                                          &isUhfAt,
                                          &muxRows,
                                          "Failed to get inventory",
                                          "Device does not support mux inventory",
                                          "Failed to get mux inventory"};
    co_await runSingleShot(kind);
}

QCoro::Task<void> InventoryNotifier::inventoryReport() {
    static const SingleShotInventory kind{"Inventory report",
                                          &isUhfAt,
                                          &reportRows,
                                          "Failed to get inventory",
                                          "Device does not support inventory report",
                                          "Failed to get inventory report"};
    co_await runSingleShot(kind);
}

QCoro::Task<void> InventoryNotifier::runSingleShot(const SingleShotInventory& kind) {
    // Held until the end: a disconnect meanwhile only lets go of the connector's share.
    const std::shared_ptr<Reader> reader = currentReader();
    if (!reader) {
        logReaderMissing();
        showError(QString::fromLatin1(kind.noReader));
        co_return;
    }
    m_rfOn = true;
    emit changed();
    if (!kind.accepts(*reader)) {
        logError(QString::fromLatin1(kind.name) +
                 QStringLiteral(" is not offered by the connected reader"));
        showError(QString::fromLatin1(kind.otherKind));
        m_rfOn = false;
        emit changed();
        co_return;
    }
    const QPointer<InventoryNotifier> alive(this);
    disableInventoryButtons();
    InventoryBatch rows;
    std::exception_ptr failure;
    try {
        rows = co_await kind.run(*reader);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;  // the program is closing
    }
    enableInventoryButtons(*reader);
    if (failure) {
        logError(QString::fromLatin1(kind.failure), failure);
        showError(QString::fromLatin1(kind.failure));
    } else {
        handleNewInventoryResults(rows);
    }
    m_rfOn = false;
    emit changed();
}

// --- Continuous inventories ----------------------------------------------------------------

QCoro::Task<void> InventoryNotifier::startContInventory() {
    co_await startContinuous(plainContinuous());
}

QCoro::Task<void> InventoryNotifier::stopContInventory() {
    co_await stopContinuous(plainContinuous());
}

QCoro::Task<void> InventoryNotifier::startContMuxInventory() {
    co_await startContinuous(muxContinuous());
}

QCoro::Task<void> InventoryNotifier::stopContMuxInventory() {
    co_await stopContinuous(muxContinuous());
}

QCoro::Task<void> InventoryNotifier::startContinuous(const ContinuousInventory& kind) {
    const std::shared_ptr<Reader> reader = currentReader();
    if (!reader) {
        logReaderMissing();
        showError(QStringLiteral("Failed to start cont. inventory"));
        co_return;
    }
    if (!kind.accepts(*reader)) {
        logError(QString::fromLatin1(kind.name) +
                 QStringLiteral(" is not offered by the connected reader"));
        showError(QString::fromLatin1(kind.otherKind));
        enableInventoryButtons(*reader);
        co_return;
    }
    const QPointer<InventoryNotifier> alive(this);
    disableInventoryButtons();
    m_rfOn = true;
    emit changed();
    m_rate.reset();
    // Subscribed before the start command, so the first round cannot be missed.
    dropSubscription(this->*kind.subscription);
    this->*kind.subscription =
        QObject::connect(reader.get(), &Reader::batchReceived, this,
                         &InventoryNotifier::handleNewContModeInventoryResults);
    std::exception_ptr failure;
    try {
        co_await kind.start(*reader);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;  // the program is closing
    }
    if (!failure) {
        this->*kind.enabled = true;
        emit changed();
        co_return;
    }
    logError(QString::fromLatin1(kind.startFailure), failure);
    showError(QString::fromLatin1(kind.startFailure));
    dropSubscription(this->*kind.subscription);
    enableInventoryButtons(*reader);
    m_rfOn = false;
    emit changed();
}

QCoro::Task<void> InventoryNotifier::stopContinuous(const ContinuousInventory& kind) {
    const std::shared_ptr<Reader> reader = currentReader();
    if (!reader) {
        logReaderMissing();
        showError(QStringLiteral("Failed to stop cont. inventory"));
        co_return;
    }
    const QPointer<InventoryNotifier> alive(this);
    bool stopped = false;
    if (!kind.accepts(*reader)) {
        logError(QString::fromLatin1(kind.name) +
                 QStringLiteral(" is not offered by the connected reader"));
        showError(QString::fromLatin1(kind.otherKind));
    } else {
        this->*kind.enabled = false;
        m_rfOn = false;
        emit changed();
        dropSubscription(this->*kind.subscription);
        std::exception_ptr failure;
        try {
            co_await kind.stop(*reader);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) {
            co_return;  // the program is closing
        }
        if (failure) {
            logError(QString::fromLatin1(kind.stopFailure), failure);
        } else {
            enableInventoryButtons(*reader);
            stopped = true;
        }
    }
    if (!stopped) {
        // Whatever the reader is doing, it was not told to stop: RF On stays lit and the actions
        // stay offered, so that the operator can try again. A reader whose link is gone is
        // doing nothing this program can see, so then nothing is lit.
        showError(QString::fromLatin1(kind.stopFailure));
        if (isCurrent(*reader)) {
            enableInventoryButtons(*reader);
            m_rfOn = true;
        }
    }
    dropSubscription(this->*kind.subscription);
    emit changed();
}

void InventoryNotifier::dropSubscription(QMetaObject::Connection& subscription) {
    if (subscription) {
        QObject::disconnect(subscription);
    }
    subscription = {};
}

// --- Merging ---------------------------------------------------------------------------------

namespace {

int sightingsIn(const InventoryBatch& batch) {
    int sightings = 0;
    for (const InventoryResultPtr& row : batch) {
        sightings += row ? row->count : 0;
    }
    return sightings;
}

}  // namespace

void InventoryNotifier::handleNewContModeInventoryResults(const InventoryBatch& batch) {
    m_rate.add(QTime::currentTime().second(), sightingsIn(batch));
    handleNewInventoryResults(batch);
}

void InventoryNotifier::handleNewInventoryResults(const InventoryBatch& batch) {
    emit batchMerged(sightingsIn(batch));
    m_results.merge(batch);
    if (!batch.isEmpty()) {
        m_tagDetected = true;
    }
    if (m_loggingCallback) {
        m_loggingCallback();
    }
    m_selectedResult.reset();
    emit changed();
    // Each batch has its own timer; each clears the indicator when it fires.
    QTimer::singleShot(kTagDetectMs, this, [this] {
        m_tagDetected = false;
        emit changed();
    });
}

void InventoryNotifier::disableInventoryButtons() {
    m_inventoryEnabled = false;
    m_contInventoryEnabled = false;
    m_contMuxInventoryEnabled = false;
    emit changed();
}

// An action that ran on a link which has gone meanwhile offers nothing: the disconnect has taken
// the actions away, and the next connection offers them once its settings are loaded.
void InventoryNotifier::enableInventoryButtons(const Reader& ranOn) {
    if (!isCurrent(ranOn)) {
        return;
    }
    m_inventoryEnabled = true;
    m_contInventoryEnabled = true;
    m_contMuxInventoryEnabled = true;
    emit changed();
}

// --- Table, selection and columns ------------------------------------------------------------

void InventoryNotifier::clearInventory() {
    m_results.clear();
    emit changed();
}

void InventoryNotifier::selectData(InventoryResultPtr result) {
    m_selectedResult = std::move(result);
    emit changed();
}

void InventoryNotifier::setTagEpc(const InventoryResultPtr& row, const QString& epc) {
    auto* uhf = dynamic_cast<UhfInventoryResult*>(row.get());
    if (!uhf) {
        return;
    }
    uhf->tag.epc = epc;
    // EPC writes are rare operator actions; rebuilding the whole index keeps it simple and exact.
    m_results.reindex();
    emit changed();
}

void InventoryNotifier::setSelectedHeaders(const QList<TableHeaderElementPtr>& headers) {
    QList<TableHeaderElementPtr> shown;
    for (const TableHeaderElementPtr& offered : m_availableHeaders) {
        if (headers.contains(offered)) {
            shown.append(offered);
        }
    }
    m_selectedHeaders = shown;
    emit changed();
}

void InventoryNotifier::reloadAvailableHeaders() {
    QStringList names;
    if (const std::shared_ptr<Reader> reader = currentReader()) {
        const ReaderSettings& settings = reader->settings();
        if (settings.isUhfDevice()) {
            const std::optional<UhfInvSettings> switches =
                m_services.invSettings ? m_services.invSettings() : std::nullopt;
            const int antennas = m_services.antennaCount ? m_services.antennaCount() : 1;
            names = UhfInventoryResult::getTableHeaders(
                switches && switches->tid, switches && switches->rssi, antennas > 1, true);
        } else if (settings.isHfDevice()) {
            names = HfInventoryResult::getTableHeaders();
        }
    }
    QList<TableHeaderElementPtr> headers;
    for (const QString& name : names) {
        headers.append(std::make_shared<const TableHeaderElement>(TableHeaderElement{name}));
    }
    m_availableHeaders = headers;
    m_selectedHeaders.clear();
    for (const TableHeaderElementPtr& header : headers) {
        if (!isOptionalColumn(header->name)) {
            m_selectedHeaders.append(header);
        }
    }
    emit changed();
}

// --- HF tag types and selection --------------------------------------------------------------

QCoro::Task<void> InventoryNotifier::detectHFTagTypes() {
    const QString failure = QStringLiteral("Failed to set reader mode");
    const std::shared_ptr<Reader> reader = currentReader();
    auto* hf = dynamic_cast<HfReader*>(reader.get());
    if (!hf) {
        if (reader) {
            logError(QStringLiteral("Tag types need an HF reader"));
        } else {
            logReaderMissing();
        }
        showError(failure);
        co_return;
    }
    const QPointer<InventoryNotifier> alive(this);
    try {
        const QHash<QString, TagType> types = co_await hf->detectTagTypes();
        if (!alive) {
            co_return;  // the program is closing
        }
        auto retype = [&types](const InventoryResultPtr& row) {
            if (auto* hfRow = dynamic_cast<HfInventoryResult*>(row.get())) {
                const TagType type = types.value(hfRow->tag.uid, TagType::unknown);
                if (type != TagType::unknown) {
                    hfRow->tag.tagType = type;
                }
            }
        };
        for (const InventoryResultPtr& row : m_results.rows()) {
            retype(row);
        }
        m_results.markAllChanged();
        // The selected row may be one that is no longer listed.
        retype(m_selectedResult);
        emit changed();
    } catch (...) {
        if (!alive) {
            co_return;
        }
        logError(failure, std::current_exception());
        showError(failure);
    }
}

namespace {

QString uidOf(const InventoryResultPtr& row) {
    const auto* hfRow = dynamic_cast<const HfInventoryResult*>(row.get());
    return hfRow ? hfRow->tag.uid : QString();
}

}  // namespace

QCoro::Task<void> InventoryNotifier::selectHfTag() {
    const std::shared_ptr<Reader> reader = currentReader();
    auto* hf = dynamic_cast<HfReader*>(reader.get());
    if (!hf) {
        co_return;
    }
    const InventoryResultPtr selected = m_selectedResult;
    const QPointer<InventoryNotifier> alive(this);
    try {
        const auto* row = dynamic_cast<const HfInventoryResult*>(selected.get());
        if (!row) {
            throw std::invalid_argument("no HF row is selected");
        }
        co_await hf->selectTag(row->tag);
    } catch (...) {
        if (!alive) {
            co_return;  // the program is closing
        }
        const QString failure = QStringLiteral("Failed to selected tag ") + uidOf(selected);
        logError(failure, std::current_exception());
        showError(failure);
    }
}

QCoro::Task<void> InventoryNotifier::deselectHfTag() {
    const std::shared_ptr<Reader> reader = currentReader();
    auto* hf = dynamic_cast<HfReader*>(reader.get());
    if (!hf) {
        co_return;
    }
    const QPointer<InventoryNotifier> alive(this);
    try {
        co_await hf->deselectTag();
    } catch (...) {
        if (!alive) {
            co_return;  // the program is closing
        }
        const QString failure = QStringLiteral("Failed to selected tag ") + uidOf(m_selectedResult);
        logError(failure, std::current_exception());
        showError(failure);
    }
}

// --- Connection hooks --------------------------------------------------------------------------

void InventoryNotifier::onConnectionChanged() {
    const DeviceConnectionState state = m_services.connector->connectionState();
    if (state == m_lastState) {
        return;
    }
    m_lastState = state;
    if (state == DeviceConnectionState::connected) {
        startDetached(onConnected(), QStringLiteral("Inventory connect hook"));
    } else if (state == DeviceConnectionState::disconnected) {
        onDisconnected();
    }
}

QCoro::Task<void> InventoryNotifier::onConnected() {
    const std::shared_ptr<Reader> reader = currentReader();
    const QPointer<InventoryNotifier> alive(this);
    reloadAvailableHeaders();
    if (m_services.loadReaderConfig) {
        co_await m_services.loadReaderConfig();
    }
    if (alive && reader) {
        // Views redraw as soon as they are told, so the enabled actions need their own notice.
        enableInventoryButtons(*reader);
    }
}

void InventoryNotifier::onDisconnected() {
    m_availableHeaders.clear();
    m_selectedHeaders.clear();
    m_inventoryEnabled = false;
    m_contInventoryEnabled = false;
    m_contLoggingEnabled = false;
    m_rfOn = false;
    m_tagDetected = false;
    m_loggingCallback = nullptr;
    if (m_logWriter) {
        m_logWriter->stop();
    }
    m_selectedResult.reset();
    m_rate.reset();
    m_results.clear();
    emit changed();
    // The link is gone, so the reader is not told to stop.
    dropSubscription(m_contInventorySubscription);
    dropSubscription(m_contMuxInventorySubscription);
}

// --- Services --------------------------------------------------------------------------------

std::shared_ptr<Reader> InventoryNotifier::currentReader() const {
    return m_services.reader ? m_services.reader() : nullptr;
}

bool InventoryNotifier::isCurrent(const Reader& reader) const {
    // The caller holds its reader, so a later connection's reader cannot take its address.
    return currentReader().get() == &reader;
}

void InventoryNotifier::logReaderMissing() const {
    const QString hardwareName = m_services.hardwareName ? m_services.hardwareName() : QString();
    logError(
        QStringLiteral("Reader is null! Check if ReaderDeviceConnector._connectReader contains a "
                       "case for ") +
        hardwareName);
}

void InventoryNotifier::logError(const QString& message, std::exception_ptr error) const {
    if (m_services.log) {
        m_services.log->error(message, error);
    }
}

void InventoryNotifier::showError(const QString& text) const {
    if (m_services.snackBar) {
        m_services.snackBar->showError(text);
    }
}

void InventoryNotifier::showInfo(const QString& text) const {
    if (m_services.snackBar) {
        m_services.snackBar->showInfo(text);
    }
}

}  // namespace tagbench
