/*
 * Joins the row model, the filter proxy, the cell delegate and the header into one view and keeps
 * sort, selection and column widths in step. Rows enter through the model; the proxy's change
 * signals start a timer, whose timeout measures the columns and spreads them over the viewport.
 * Header clicks pass through the sort state to the proxy and back to the header's mark. Selection
 * runs both ways: the model's selected row is mirrored into the view, and a user's choice in the
 * view goes out through the callback, with m_mirroring keeping the first from setting off the
 * second.
 */
#include "ui/inventory/inventory_table.h"

#include <QEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "ui/inventory/column_flex.h"
#include "ui/inventory/inventory_cell_delegate.h"
#include "ui/inventory/inventory_filter_proxy.h"
#include "ui/inventory/inventory_header_view.h"
#include "ui/inventory/inventory_table_model.h"

namespace tagbench::ui {

InventoryTable::InventoryTable(QWidget* parent)
    : QTableView(parent),
      m_model(new InventoryTableModel(this)),
      m_proxy(new InventoryFilterProxy(m_model, this)),
      m_delegate(new InventoryCellDelegate(this)),
      m_header(new InventoryHeaderView(this)),
      m_layoutTimer(new QTimer(this)) {
    setHorizontalHeader(m_header);
    setModel(m_proxy);
    setItemDelegate(m_delegate);
    // Lines are selectable once a callback takes the choice (setSelectionCallback).
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setFrameShape(QFrame::NoFrame);
    applyFonts();

    connect(m_header, &QHeaderView::sectionClicked, this, &InventoryTable::onHeaderTapped);
    connect(this, &QAbstractItemView::clicked, this, &InventoryTable::onLineTapped);
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would hang on the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &InventoryTable::onViewSelectionChanged);
    m_layoutTimer->setSingleShot(true);
    connect(m_layoutTimer, &QTimer::timeout, this, &InventoryTable::layoutColumns);
    // New, changed or re-filtered rows can widen or narrow a column; the proportions follow.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(m_proxy, signal, this, &InventoryTable::scheduleRowLayout);
    }
    connect(m_proxy, &QAbstractItemModel::dataChanged, this, &InventoryTable::scheduleRowLayout);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &InventoryTable::scheduleRowLayout);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &InventoryTable::scheduleLayout);
    // A reset empties the selection model, so the selected row has to be marked again.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &InventoryTable::mirrorSelection);
}

InventoryTable::~InventoryTable() = default;

void InventoryTable::setColumns(const QList<rfid::TableHeaderElementPtr>& all,
                                const QStringList& shownNames) {
    QStringList shown;
    for (const QString& name : shownNames) {
        const auto element = std::find_if(all.cbegin(), all.cend(), [&](const auto& header) {
            return header && header->name == name;
        });
        if (element != all.cend()) {
            shown.append((*element)->name);
        }
    }
    // Compared after the lookup, so a request that differs only in names without an element does
    // not reset the model.
    if (shown == m_model->columns()) {
        return;
    }
    m_model->setColumns(shown);
    // The sort choice outlives the column set; an index beyond it sorts nothing for now.
    applySort();
    scheduleLayout();
}

void InventoryTable::setRows(const QList<rfid::InventoryResultPtr>& rows) {
    m_model->syncRows(rows);
}

bool InventoryTable::setRows(const services::InventoryList& list) {
    return m_model->syncRows(list);
}

void InventoryTable::setSelectedRow(const rfid::InventoryResultPtr& row) {
    if (row == m_model->selectedRow()) {
        return;
    }
    m_model->setSelectedRow(row);
    mirrorSelection();
}

void InventoryTable::mirrorSelection() {
    // No selected row, or one that is not in the table, gives -1 and ends in the clear below.
    const int source = m_model->indexOf(m_model->selectedRow());
    const QModelIndex line =
        source >= 0 ? m_proxy->mapFromSource(m_model->index(source, 0)) : QModelIndex();
    const QScopedValueRollback<bool> mirroring(m_mirroring, true);
    if (line.isValid()) {
        // Also the current line: a screen reader says which tag the keys moved to.
        selectionModel()->setCurrentIndex(
            line, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selectionModel()->clear();
    }
}

void InventoryTable::onViewSelectionChanged() {
    // Changes made by mirrorSelection are not the user's choice and must not reach the callback.
    if (m_mirroring || !m_onSelect) {
        return;
    }
    const QModelIndexList lines = selectionModel()->selectedRows();
    if (lines.isEmpty()) {
        // Dropped by a Ctrl+click or by a filter: the selected row stays the service's.
        return;
    }
    const QModelIndex source = m_proxy->mapToSource(lines.first());
    if (source.isValid()) {
        // A press selects before its click arrives; the click need not tell again.
        m_reported = m_model->rowAt(source.row());
        m_onSelect(m_reported);
    }
}

void InventoryTable::setFilterText(const QString& text) {
    if (text == m_proxy->filterText()) {
        return;
    }
    m_delegate->setPattern(text);
    m_proxy->setFilterText(text);
    // A filter that hid the selected row and shows it again.
    mirrorSelection();
    // Lines that stay in place under the new filter need painting too, since the delegate's
    // pattern has changed.
    viewport()->update();
    scheduleLayout();
}

void InventoryTable::setSelectionCallback(SelectionCallback callback) {
    m_onSelect = std::move(callback);
    // Tests the member, because the parameter has been moved from.
    viewport()->setCursor(m_onSelect ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSelectionMode(m_onSelect ? QAbstractItemView::SingleSelection
                                : QAbstractItemView::NoSelection);
    mirrorSelection();
}

void InventoryTable::setHeaderFont(const QFont& font) {
    if (font == m_header->font()) {
        return;
    }
    m_header->setFont(font);
    m_header->updateGeometry();
    scheduleLayout();
}

QStringList InventoryTable::shownColumnNames() const {
    return m_model->columns();
}

rfid::InventoryResultPtr InventoryTable::rowInLine(int line) const {
    // Lines are reached through column 0, so without columns there is no index to map and the
    // result is null.
    if (line < 0 || line >= lineCount() || m_model->columnCount() == 0) {
        return {};
    }
    return m_model->rowAt(m_proxy->mapToSource(m_proxy->index(line, 0)).row());
}

int InventoryTable::lineCount() const {
    return m_proxy->rowCount();
}

void InventoryTable::onHeaderTapped(int index) {
    m_sort.tap(index);
    applySort();
}

void InventoryTable::applySort() {
    // Proxy and header get the same effective column, so the arrow stands on the column the rows
    // are sorted by.
    const std::optional<int> column = m_sort.effectiveColumn(m_model->columnCount());
    m_proxy->sortBy(column, m_sort.ascending());
    m_header->setSortMark(column, m_sort.ascending());
}

void InventoryTable::onLineTapped(const QModelIndex& index) {
    if (!m_onSelect || !index.isValid()) {
        return;
    }
    const QModelIndex source = m_proxy->mapToSource(index);
    if (!source.isValid()) {
        return;
    }
    const rfid::InventoryResultPtr row = m_model->rowAt(source.row());
    // The exchange empties m_reported whatever the outcome. A press on a new row reports it and
    // its click stays silent; a second click on that row changes no selection, finds m_reported
    // empty and is reported.
    if (std::exchange(m_reported, nullptr) != row) {
        m_onSelect(row);
    }
}

void InventoryTable::scheduleLayout() {
    // A pending row layout is brought forward: with 150 ms left, the timer starts again at 0. One
    // that is already due is left alone, so repeated calls do not put it off.
    if (!m_layoutTimer->isActive() || m_layoutTimer->remainingTime() > 0) {
        m_layoutTimer->start(0);
    }
}

void InventoryTable::scheduleRowLayout() {
    // A running timer is not restarted, or a steady stream would push the layout away for good.
    // Batches at 0, 50 and 150 ms share the one layout at 200 ms.
    if (!m_layoutTimer->isActive()) {
        m_layoutTimer->start(kRowLayoutIntervalMs);
    }
}

void InventoryTable::layoutColumns() {
    m_layoutTimer->stop();
    const QList<int> widths = m_proxy->keptColumnWidths();
    m_flex = columnFlexFactors(widths);
    // What each column needs to show its widest text: the cells with their padding, the header in
    // its own (bold, larger) font with room for the sort arrow.
    m_needed.clear();
    // Stops at the shorter of the two counts; if they differ, applySectionSizes sees the mismatch
    // and leaves the sections as they are.
    for (qsizetype c = 0; c < widths.size() && c < m_header->count(); ++c) {
        m_needed.append(std::max(widths[c] + 2 * InventoryCellDelegate::kPadding,
                                 m_header->sectionSizeHint(int(c))));
    }
    applySectionSizes();
}

void InventoryTable::applySectionSizes() {
    const int columns = static_cast<int>(m_flex.size());
    // The stored factors and widths date from the last layout. A resize between a change of
    // columns and the next layout must not apply them to other columns.
    if (columns == 0 || columns != m_header->count() || columns != m_needed.size()) {
        return;
    }
    // A 96-bit EPC in full is what the tag number's column holds on to when space is short.
    const QFontMetrics metrics(font());
    // Digits can differ in width in a proportional font, so the widest one counts: at 8 pixels, 24
    // digits reserve 192 pixels plus the padding on both sides.
    int digit = 0;
    for (const QChar c : QStringLiteral("0123456789ABCDEF")) {
        digit = std::max(digit, metrics.horizontalAdvance(c));
    }
    // Other tag numbers (a TID beside the EPC) read well cut in the middle: they give way first.
    const QStringList& names = m_model->columns();
    const int kept = keptColumnOf(names);
    QList<bool> givesWay;
    // The kept column is left out even if its own text could be cut in the middle.
    for (qsizetype c = 0; c < names.size(); ++c) {
        givesWay.append(c != kept && elidesInTheMiddle(names[c]));
    }
    const ColumnFit fit{m_needed, m_flex, kept,
                        kKeptDigits * digit + 2 * InventoryCellDelegate::kPadding, givesWay};
    const QList<int> sizes = fitColumnWidths(fit, viewport()->width());
    for (int c = 0; c < columns; ++c) {
        // Asks for at least one pixel, whatever the fit leaves for the column.
        m_header->resizeSection(c, std::max(1, sizes[c]));
    }
}

void InventoryTable::applyFonts() {
    m_model->setMeasureFont(font());
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() +
                                            2 * InventoryCellDelegate::kPadding);
}

void InventoryTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // Only spreads the widths of the last layout over the new viewport; no text is measured while
    // the window is being dragged.
    applySectionSizes();
}

void InventoryTable::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Marks the model's cell widths as unmeasured first, so that the layout reads them in the
        // new font.
        applyFonts();
        scheduleLayout();
    }
}

}  // namespace tagbench::ui
