#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;
class QTimer;

namespace tagbench::services {
class InventoryNotifier;
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

class InventoryTable;
class LabeledSwitch;
class LocateButton;
class TableHeaderSelector;
class TagOperationPopupButton;

// The inventory panel: the filter field and the column chooser, the tag table, and the actions
// below it (tag operations, locate, "Clear", export or logging, the "Cont. Logging" switch). It
// follows the inventory service; since the service notifies on every batch, the panel refreshes at
// most once per frame.
class InventoryControl : public QWidget {
    Q_OBJECT
public:
    explicit InventoryControl(services::ServiceRegistry& services, QWidget* parent = nullptr);
    ~InventoryControl() override;

    QLineEdit* filterField() const { return m_filter; }
    TableHeaderSelector* headerSelector() const { return m_selector; }
    InventoryTable* table() const { return m_table; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* exportButton() const { return m_export; }
    LabeledSwitch* contLoggingSwitch() const { return m_contLogging; }
    TagOperationPopupButton* tagOperationsButton() const { return m_tagOperations; }
    LocateButton* locateButton() const { return m_locate; }

    // Refreshes now instead of at the next frame.
    void rebuild();

private:
    void scheduleRebuild();
    void onExportPressed();
    // The table's context menu: selects the row under the pointer and offers to locate it.
    void showRowMenu(const QPoint& position);
    // Asks the operator for a folder with a folder dialog over this panel; none when cancelled.
    static QCoro::Task<std::optional<QString>> pickFolder(QPointer<QWidget> context,
                                                          QString initialFolder,
                                                          QString confirmText);

    services::InventoryNotifier& m_inventory;
    QString m_filterText;
    QLineEdit* m_filter;
    TableHeaderSelector* m_selector;
    InventoryTable* m_table;
    TagOperationPopupButton* m_tagOperations;
    LocateButton* m_locate;
    QPushButton* m_clear;
    QPushButton* m_export;
    LabeledSwitch* m_contLogging;
    QTimer* m_rebuildTimer;
};

}  // namespace tagbench::ui
