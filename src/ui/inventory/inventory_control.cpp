/*
 * Connects the inventory panel's widgets to the inventory service. Selection, column choice,
 * clearing, export and logging go to the service, whose changed signal starts a single-shot timer;
 * its timeout runs rebuild(), which reads the service's state and pushes it into the widgets. The
 * filter text is kept here instead, in m_filterText, and applied by an immediate rebuild(). When
 * the table cannot take all rows at once, rebuild() schedules itself again until it has.
 */
#include "ui/inventory/inventory_control.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "rfid/detached_task.h"
#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "ui/controls/file_dialog_answer.h"
#include "ui/controls/labeled_switch.h"
#include "ui/controls/named_clear_button.h"
#include "ui/inventory/flow_layout.h"
#include "ui/inventory/inventory_header_menu.h"
#include "ui/inventory/inventory_table.h"
#include "ui/inventory/inventory_table_keys.h"
#include "ui/inventory/table_header_selector.h"
#include "ui/locate/locate_button.h"
#include "ui/tag_operations/tag_operation_popup_button.h"

namespace tagbench::ui {

namespace {

// One refresh per frame at most, however many batches arrive meanwhile.
constexpr int kRefreshIntervalMs = 16;
constexpr int kSpacing = 8;

QFont headerFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

// Keeps the order of the list, since the table takes the shown columns by name. The pointers must
// not be null.
QStringList namesOf(const QList<rfid::TableHeaderElementPtr>& headers) {
    QStringList names;
    names.reserve(headers.size());
    for (const rfid::TableHeaderElementPtr& header : headers) {
        names.append(header->name);
    }
    return names;
}

}  // namespace

InventoryControl::InventoryControl(services::ServiceRegistry& services, QWidget* parent)
    : QWidget(parent),
      m_inventory(*services.inventoryProvider()),
      m_filter(new QLineEdit(this)),
      m_selector(new TableHeaderSelector(this)),
      m_table(new InventoryTable(this)),
      m_tagOperations(new TagOperationPopupButton(services, this)),
      m_locate(new LocateButton(services, this)),
      m_clear(new QPushButton(QStringLiteral("Clear"), this)),
      m_export(new QPushButton(QStringLiteral("Export"), this)),
      m_contLogging(new LabeledSwitch(QStringLiteral("Cont. Logging"), this)),
      m_rebuildTimer(new QTimer(this)) {
    m_filter->setPlaceholderText(QStringLiteral("Filter"));
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    enableNamedClearButton(m_filter, QStringLiteral("Clear filter"));
    auto* clearFilter = new QShortcut(QKeySequence(Qt::Key_Escape), m_filter);
    // Escape clears the filter only while the field itself has focus, which leaves the key free
    // for the rest of the window. Clearing emits textChanged when there was text, so the table
    // follows.
    clearFilter->setContext(Qt::WidgetShortcut);
    connect(clearFilter, &QShortcut::activated, m_filter, &QLineEdit::clear);
    m_table->setAccessibleName(QStringLiteral("Tags"));

    auto* top = new QHBoxLayout;
    top->setSpacing(kSpacing);
    top->addWidget(m_filter, 1);
    top->addWidget(m_selector);

    auto* bottomBand = new QWidget(this);
    // The actions wrap onto further rows when the panel is too narrow for one, each row aligned to
    // the end.
    auto* bottom = new FlowLayout(bottomBand, kSpacing, kSpacing, FlowLayout::RowAlignment::end);
    bottom->addWidget(m_tagOperations);
    bottom->addWidget(m_locate);
    bottom->addWidget(m_clear);
    bottom->addWidget(m_export);
    bottom->addWidget(m_contLogging);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(kSpacing);
    column->addLayout(top);
    column->addWidget(m_table, 1);
    column->addWidget(bottomBand);

    m_table->setHeaderFont(headerFont(font()));
    // Lets the callbacks below capture the service alone; it must outlive the widgets that hold
    // them.
    services::InventoryNotifier* inventory = &m_inventory;
    m_table->setSelectionCallback(
        [inventory](const rfid::InventoryResultPtr& row) { inventory->selectData(row); });
    new InventoryTableKeys(
        m_table, [inventory](const rfid::InventoryResultPtr& row) { inventory->selectData(row); },
        [this] {
            // Goes through the button, so the shortcut is available exactly when a press on the
            // button would be.
            if (m_tagOperations->isEnabled()) {
                m_tagOperations->click();
            }
        });
    new InventoryHeaderMenu(m_table, m_selector);
    m_selector->setOnChanged([inventory](const QList<rfid::TableHeaderElementPtr>& shown) {
        inventory->setSelectedHeaders(shown);
    });

    // Makes the table emit customContextMenuRequested instead of handling the menu itself.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, &InventoryControl::showRowMenu);

    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Stored before rebuild(), which reads it from the member. Calling rebuild() directly
        // spares typing the timer's delay.
        m_filterText = text;
        rebuild();
    });
    connect(m_clear, &QPushButton::clicked, this, [inventory] { inventory->clearInventory(); });
    connect(m_export, &QPushButton::clicked, this, &InventoryControl::onExportPressed);
    connect(m_contLogging, &LabeledSwitch::toggled, this,
            [inventory](bool on) { inventory->setContLoggingEnabled(on); });

    // The service keeps the picker and may call it after this panel is gone; the QPointer is null
    // by then, and pickFolder() answers with no folder.
    QPointer<QWidget> context(this);
    m_inventory.setFolderPicker([context](QString initialFolder, QString confirmText) {
        return pickFolder(context, std::move(initialFolder), std::move(confirmText));
    });

    m_rebuildTimer->setSingleShot(true);
    m_rebuildTimer->setInterval(kRefreshIntervalMs);
    connect(m_rebuildTimer, &QTimer::timeout, this, &InventoryControl::rebuild);
    connect(&m_inventory, &services::InventoryNotifier::changed, this,
            &InventoryControl::scheduleRebuild);
    // Fills the widgets from the service's present state, without waiting for its first change.
    rebuild();
}

InventoryControl::~InventoryControl() = default;

void InventoryControl::scheduleRebuild() {
    // Starting a running timer would restart its interval, so batches arriving faster than 16 ms
    // could put the refresh off forever. Batches at 0, 5 and 10 ms share the timeout at about 16
    // ms.
    if (!m_rebuildTimer->isActive()) {
        m_rebuildTimer->start();
    }
}

void InventoryControl::rebuild() {
    // This pass covers whatever refresh was pending. It must come before setRows(), whose result
    // may start the timer again for the next part.
    m_rebuildTimer->stop();
    const QList<rfid::TableHeaderElementPtr> available = m_inventory.availableHeaders();
    const QList<rfid::TableHeaderElementPtr> shown = m_inventory.selectedHeaders();
    const bool hasColumns = !available.isEmpty();
    m_filter->setEnabled(hasColumns);
    m_selector->setEnabled(hasColumns);
    m_selector->setColumns(available, shown);

    m_table->setColumns(available, namesOf(shown));
    if (m_table->setRows(m_inventory.resultList())) {
        // A huge batch reaches the table over the next frames.
        scheduleRebuild();
    }
    m_table->setSelectedRow(m_inventory.selectedResult());
    m_table->setFilterText(m_filterText);

    m_clear->setEnabled(!m_inventory.results().isEmpty());
    const bool logging = m_inventory.isContLoggingRunning();
    // The label follows the same two flags that onExportPressed() checks, so a change to one needs
    // the same change in the other.
    if (!m_inventory.isContLoggingEnabled()) {
        m_export->setText(QStringLiteral("Export"));
    } else {
        m_export->setText(logging ? QStringLiteral("Stop logging")
                                  : QStringLiteral("Start logging"));
    }
    m_contLogging->setValue(m_inventory.isContLoggingEnabled());
    // The switch is locked while logging runs, so the button stays on "Stop logging" until the
    // operator ends it there.
    m_contLogging->setEnabled(!logging);
}

void InventoryControl::onExportPressed() {
    // Decides by the service's flags at the moment of the press, not by the label, which can be a
    // frame behind.
    if (!m_inventory.isContLoggingEnabled()) {
        rfid::startDetached(m_inventory.exportToCsv(), QStringLiteral("CSV export"));
    } else if (!m_inventory.isContLoggingRunning()) {
        rfid::startDetached(m_inventory.startCsvLogging(), QStringLiteral("starting CSV logging"));
    } else {
        m_inventory.stopCsvLogging();
    }
}

void InventoryControl::showRowMenu(const QPoint& position) {
    // For a scroll area the signal's position is in viewport coordinates, which is what indexAt()
    // expects and why the popup below maps from the viewport.
    const QModelIndex index = m_table->indexAt(position);
    if (!index.isValid()) {
        return;
    }
    // The index counts lines as the table shows them, so the table has to find the result behind
    // the line.
    const rfid::InventoryResultPtr row = m_table->rowInLine(index.row());
    if (!row) {
        return;
    }
    // Selecting comes before the buttons' enabled states are read, since the menu copies them once
    // and does not follow later changes.
    m_inventory.selectData(row);
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu must live on the heap and delete itself when closed. If
    // the panel goes first, it deletes the menu as its child.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("inventoryRowMenu"));
    // The button decides, for the row just selected, whether locating is possible now.
    QAction* locate = menu->addAction(QStringLiteral("Locate"), m_locate, &QPushButton::click);
    locate->setEnabled(m_locate->isEnabled());
    QAction* operations =
        menu->addAction(QStringLiteral("Tag Operations"), m_tagOperations, &QPushButton::click);
    operations->setEnabled(m_tagOperations->isEnabled());
    menu->popup(m_table->viewport()->mapToGlobal(position));
}

// The parameters are taken by value because the coroutine outlives the call that started it;
// references could dangle once it suspends.
QCoro::Task<std::optional<QString>> InventoryControl::pickFolder(QPointer<QWidget> context,
                                                                 QString initialFolder,
                                                                 QString confirmText) {
    if (!context) {
        co_return std::nullopt;
    }
    // Held weakly, because the dialog can be destroyed while the coroutine waits for the answer.
    QPointer<QFileDialog> dialog = makeFileDialog(context, QString(), initialFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, confirmText);
    const std::optional<QString> chosen = co_await chosenPath(dialog);
    co_return chosen;
}

}  // namespace tagbench::ui
