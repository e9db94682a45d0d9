#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "reader/reader.h"
#include "rfid/inventory_result.h"
#include "rfid/table_header_element.h"
#include "rfid/uhf_inv_settings.h"
#include "services/connection/device_connection_state.h"
#include "services/frame/operator_reporter.h"
#include "services/inventory/inventory_list.h"
#include "services/inventory/tag_detect_timers.h"
#include "services/inventory/tag_rate_counter.h"

namespace tagbench::services {

class ApplicationDirectoryNotifier;
class CsvLogWriter;
class DeviceConnector;
class AtomicFileWriter;
class LoggingNotifier;
class SnackBarStateNotifier;

// Owns the tag table: runs the inventories of the connected reader, merges every batch into one
// row per tag with a sighting count, measures the tag rate of continuous inventories, keeps the
// selected row that tag operations act on, decides the table columns, drives the "RF On" and
// "Tag Detect" indicators and writes the table to CSV files. Nothing here throws to the caller:
// every failure is logged and shown to the operator as one line. The work is spread over files
// by responsibility: inventory_notifier_runs.cpp (single-shot and continuous inventories, "RF
// On"), inventory_notifier_table.cpp (merging, rate, "Tag Detect", selection, columns),
// inventory_notifier_hf.cpp (HF tag types and selection), inventory_notifier_csv.cpp (CSV) and
// this class's own file (construction and the connection hooks).
class InventoryNotifier : public QObject {
    Q_OBJECT
public:
    // Every service is reached at the moment of each call, never cached, so a reconnect (a new
    // reader) is always seen.
    struct Services {
        // Its state changes run the connect and disconnect hooks.
        DeviceConnector* connector = nullptr;
        // The connector's current reader, or nullptr.
        std::function<std::shared_ptr<reader::Reader>()> reader;
        // The connected device's hardware name, for the log line of a missing reader.
        std::function<QString()> hardwareName;
        // The configuration service's connect hook (loads the device settings and switches).
        std::function<QCoro::Task<void>()> loadReaderConfig;
        // The configuration service's antenna count and last known inventory switches.
        std::function<int()> antennaCount;
        std::function<std::optional<rfid::UhfInvSettings>()> invSettings;
        SnackBarStateNotifier* snackBar = nullptr;
        LoggingNotifier* log = nullptr;
        ApplicationDirectoryNotifier* applicationDirectory = nullptr;
    };

    // Asks the operator for a folder, opened at `initialFolder`, with `confirmText` on the
    // confirm button; no value when the operator cancels. The GUI passes a dialog, the
    // command-line tool and the tests their own.
    using FolderPicker = std::function<QCoro::Task<std::optional<QString>>(QString initialFolder,
                                                                           QString confirmText)>;

    explicit InventoryNotifier(Services services, QObject* parent = nullptr);
    ~InventoryNotifier() override;

    // The table in order of first sighting.
    const QList<rfid::InventoryResultPtr>& results() const { return m_results.rows(); }
    // The same rows with what changed in them, for views that follow them.
    const InventoryList& resultList() const { return m_results; }
    // The target of tag operations; may be a row that is no longer in the table.
    const rfid::InventoryResultPtr& selectedResult() const { return m_selectedResult; }

    // Columns the connected reader offers, and the shown subset in the same order.
    QList<rfid::TableHeaderElementPtr> availableHeaders() const { return m_availableHeaders; }
    QList<rfid::TableHeaderElementPtr> selectedHeaders() const { return m_selectedHeaders; }
    // Keeps the given elements that are offered (by identity), in the offered order.
    void setSelectedHeaders(const QList<rfid::TableHeaderElementPtr>& headers);

    // The interlock of the inventory actions: single-shot actions, and the start/stop action of
    // each continuous inventory.
    bool inventoryEnabled() const { return m_inventoryEnabled; }
    bool contInventoryEnabled() const { return m_contInventoryEnabled; }
    bool contMuxInventoryEnabled() const { return m_contMuxInventoryEnabled; }
    bool rfOn() const { return m_rfOn; }
    // A non-empty batch arrived within the last 250 ms.
    bool tagDetected() const { return m_tagDetected; }
    bool isContInventoryRunning() const { return static_cast<bool>(m_contInventorySubscription); }
    bool isContMuxInventoryRunning() const {
        return static_cast<bool>(m_contMuxInventorySubscription);
    }
    // Sightings in the last completed wall-clock second of a continuous inventory.
    int tagsPerSecond() const { return m_rate.tagsPerSecond(); }

    QCoro::Task<void> inventory();
    QCoro::Task<void> startContInventory();
    QCoro::Task<void> stopContInventory();
    QCoro::Task<void> muxInventory();
    QCoro::Task<void> startContMuxInventory();
    QCoro::Task<void> stopContMuxInventory();
    QCoro::Task<void> inventoryReport();
    // Asks an HF reader for the types of the tags in range and updates the HF rows in place.
    QCoro::Task<void> detectHFTagTypes();

    // Empties the table; the selection stays.
    void clearInventory();
    void selectData(rfid::InventoryResultPtr result);
    // Selects the selected HF row's tag on an HF reader, or deselects it again; without an HF
    // reader both do nothing.
    QCoro::Task<void> selectHfTag();
    QCoro::Task<void> deselectHfTag();
    // After an EPC write: gives a UHF row its new EPC in place, keeps the merge finding it under
    // that EPC, and notifies.
    void setTagEpc(const rfid::InventoryResultPtr& row, const QString& epc);

    // Rebuilds the columns for the current reader and shows all of them.
    void reloadAvailableHeaders();

    // CSV export and logging. Files hold every offered column and every row in the table's own
    // order.
    void setFolderPicker(FolderPicker picker) { m_folderPicker = std::move(picker); }
    bool isContLoggingEnabled() const { return m_contLoggingEnabled; }
    void setContLoggingEnabled(bool enabled);
    bool isContLoggingRunning() const { return static_cast<bool>(m_loggingCallback); }
    // Without a path the operator chooses a folder and the file is named after the time.
    QCoro::Task<void> exportToCsv(std::optional<QString> filePath = std::nullopt,
                                  bool showSnackBar = true, std::function<void()> onError = {});
    QCoro::Task<void> startCsvLogging();
    void stopCsvLogging(bool showSnackBar = true);
    // Ends once no rewrite of the log file runs or waits.
    QCoro::Task<void> csvLogSettled();

    // The connection hooks, run when the connector's state becomes connected or disconnected.
    QCoro::Task<void> onConnected();
    void onDisconnected();

signals:
    void changed();
    // A batch of rows is being merged into the list; `sightings` is the sum of their counts.
    void batchMerged(int sightings);

private:
    struct SingleShotInventory;
    struct ContinuousInventory;
    static const ContinuousInventory& plainContinuous();
    static const ContinuousInventory& muxContinuous();

    QCoro::Task<void> runSingleShot(const SingleShotInventory& kind);
    // Logs that the reader does not offer `kind`, tells the operator `notice`.
    void refuseKind(const char* kind, const char* notice) const;
    QCoro::Task<void> startContinuous(const ContinuousInventory& kind);
    QCoro::Task<void> stopContinuous(const ContinuousInventory& kind);
    void handleNewInventoryResults(const reader::InventoryBatch& batch);
    void handleNewContModeInventoryResults(const reader::InventoryBatch& batch);
    void onConnectionChanged();
    void disableInventoryButtons();
    void enableInventoryButtons(const reader::Reader& ranOn);
    void dropSubscription(QMetaObject::Connection& subscription);

    QCoro::Task<std::optional<QString>> chooseCsvPath();

    Services m_services;
    OperatorReporter m_report;
    DeviceConnectionState m_lastState = DeviceConnectionState::disconnected;

    InventoryList m_results;
    rfid::InventoryResultPtr m_selectedResult;
    QList<rfid::TableHeaderElementPtr> m_availableHeaders;
    QList<rfid::TableHeaderElementPtr> m_selectedHeaders;
    bool m_inventoryEnabled = false;
    bool m_contInventoryEnabled = false;
    bool m_contMuxInventoryEnabled = false;
    bool m_rfOn = false;
    bool m_tagDetected = false;
    // "Tag Detect" clears 250 ms after each non-empty batch.
    TagDetectTimers m_tagDetectTimers{250};
    QMetaObject::Connection m_contInventorySubscription;
    QMetaObject::Connection m_contMuxInventorySubscription;
    TagRateCounter m_rate;

    bool m_contLoggingEnabled = false;
    std::function<void()> m_loggingCallback;
    FolderPicker m_folderPicker;
    std::unique_ptr<AtomicFileWriter> m_fileWriter;
    std::shared_ptr<CsvLogWriter> m_logWriter;
    int m_logRun = 0;
};

}  // namespace tagbench::services
