// Single-shot and continuous inventories, the interlock of their actions and "RF On".

#include <QPointer>

#include "services/inventory/inventory_notifier.h"

namespace tagbench::services {

// One single-shot inventory: what the reader is asked for and what the operator is told when it
// cannot run or fails.
struct InventoryNotifier::SingleShotInventory {
    const char* name;
    reader::InventoryMode mode;
    const char* noReader;
    const char* otherKind;
    const char* failure;
};

// One continuous inventory with its own subscription and start/stop flag.
struct InventoryNotifier::ContinuousInventory {
    const char* name;
    reader::InventoryMode mode;
    QMetaObject::Connection InventoryNotifier::*subscription;
    bool InventoryNotifier::*enabled;
    const char* otherKind;
    const char* startFailure;
    const char* stopFailure;
};

const InventoryNotifier::ContinuousInventory& InventoryNotifier::plainContinuous() {
    static const ContinuousInventory kind{"Continuous inventory",
                                          reader::InventoryMode::plain,
                                          &InventoryNotifier::m_contInventorySubscription,
                                          &InventoryNotifier::m_contInventoryEnabled,
                                          "Device does not support cont. inventory",
                                          "Failed to start cont. inventory",
                                          "Failed to stop cont. inventory"};
    return kind;
}

const InventoryNotifier::ContinuousInventory& InventoryNotifier::muxContinuous() {
    static const ContinuousInventory kind{"Continuous mux inventory",
                                          reader::InventoryMode::mux,
                                          &InventoryNotifier::m_contMuxInventorySubscription,
                                          &InventoryNotifier::m_contMuxInventoryEnabled,
                                          "Device does not support cont. mux inventory",
                                          "Failed to start cont. mux inventory",
                                          "Failed to stop cont. mux inventory"};
    return kind;
}

void InventoryNotifier::refuseKind(const char* kind, const char* notice) const {
    m_report.logError(QString::fromLatin1(kind) +
                      QStringLiteral(" is not offered by the connected reader"));
    m_report.showError(QString::fromLatin1(notice));
}

// --- Single-shot inventories ---------------------------------------------------------------

QCoro::Task<void> InventoryNotifier::inventory() {
    static const SingleShotInventory kind{
        "Inventory", reader::InventoryMode::plain, "Failed to get inventory",
        "Device does not support inventory", "Failed to get inventory"};
    co_await runSingleShot(kind);
}

QCoro::Task<void> InventoryNotifier::muxInventory() {
    static const SingleShotInventory kind{
        "Mux inventory", reader::InventoryMode::mux, "Failed to get inventory",
        "Device does not support mux inventory", "Failed to get mux inventory"};
    co_await runSingleShot(kind);
}

QCoro::Task<void> InventoryNotifier::inventoryReport() {
    static const SingleShotInventory kind{
        "Inventory report", reader::InventoryMode::report, "Failed to get inventory",
        "Device does not support inventory report", "Failed to get inventory report"};
    co_await runSingleShot(kind);
}

QCoro::Task<void> InventoryNotifier::runSingleShot(const SingleShotInventory& kind) {
    // Held until the end: a disconnect meanwhile only lets go of the connector's share.
    const std::shared_ptr<reader::Reader> reader = m_report.currentReader();
    if (!reader) {
        m_report.reportMissingReader(QString::fromLatin1(kind.noReader));
        co_return;
    }
    m_rfOn = true;
    emit changed();
    if (!reader->offersInventory(kind.mode)) {
        refuseKind(kind.name, kind.otherKind);
        m_rfOn = false;
        emit changed();
        co_return;
    }
    const QPointer<InventoryNotifier> alive(this);
    disableInventoryButtons();
    reader::InventoryBatch rows;
    std::exception_ptr failure;
    try {
        rows = co_await reader->takeInventory(kind.mode);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;  // the program is closing
    }
    enableInventoryButtons(*reader);
    if (failure) {
        m_report.fail(QString::fromLatin1(kind.failure), failure);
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
    const std::shared_ptr<reader::Reader> reader = m_report.currentReader();
    if (!reader) {
        m_report.reportMissingReader(QStringLiteral("Failed to start cont. inventory"));
        co_return;
    }
    if (!reader->offersInventory(kind.mode)) {
        refuseKind(kind.name, kind.otherKind);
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
        QObject::connect(reader.get(), &reader::Reader::batchReceived, this,
                         &InventoryNotifier::handleNewContModeInventoryResults);
    std::exception_ptr failure;
    try {
        co_await reader->startInventory(kind.mode);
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
    m_report.fail(QString::fromLatin1(kind.startFailure), failure);
    dropSubscription(this->*kind.subscription);
    enableInventoryButtons(*reader);
    m_rfOn = false;
    emit changed();
}

QCoro::Task<void> InventoryNotifier::stopContinuous(const ContinuousInventory& kind) {
    const std::shared_ptr<reader::Reader> reader = m_report.currentReader();
    if (!reader) {
        m_report.reportMissingReader(QStringLiteral("Failed to stop cont. inventory"));
        co_return;
    }
    const QPointer<InventoryNotifier> alive(this);
    bool stopped = false;
    if (!reader->offersInventory(kind.mode)) {
        refuseKind(kind.name, kind.otherKind);
    } else {
        this->*kind.enabled = false;
        m_rfOn = false;
        emit changed();
        // Still subscribed while the stop runs: the reader hands on the round it leaves
        // unfinished before the stop returns.
        std::exception_ptr failure;
        try {
            co_await reader->stopInventory(kind.mode);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) {
            co_return;  // the program is closing
        }
        if (failure) {
            m_report.logError(QString::fromLatin1(kind.stopFailure), failure);
        } else {
            enableInventoryButtons(*reader);
            stopped = true;
        }
    }
    if (!stopped) {
        // Whatever the reader is doing, it was not told to stop: RF On stays lit and the actions
        // stay offered, so that the operator can try again. A reader whose link is gone is
        // doing nothing this program can see, so then nothing is lit.
        m_report.showError(QString::fromLatin1(kind.stopFailure));
        if (m_report.isCurrent(*reader)) {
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

void InventoryNotifier::disableInventoryButtons() {
    m_inventoryEnabled = false;
    m_contInventoryEnabled = false;
    m_contMuxInventoryEnabled = false;
    emit changed();
}

// An action that ran on a link which has gone meanwhile offers nothing: the disconnect has taken
// the actions away, and the next connection offers them once its settings are loaded.
void InventoryNotifier::enableInventoryButtons(const reader::Reader& ranOn) {
    if (!m_report.isCurrent(ranOn)) {
        return;
    }
    m_inventoryEnabled = true;
    m_contInventoryEnabled = true;
    m_contMuxInventoryEnabled = true;
    emit changed();
}

}  // namespace tagbench::services
