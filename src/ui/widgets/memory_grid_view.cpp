#include "ui/widgets/memory_grid_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "rfid/hex_string.h"
#include "ui/widgets/memory_grid_model.h"

namespace tagbench::ui {

namespace {

// Rows shown before the grid scrolls: a whole 64-byte user memory and a little more.
constexpr int kVisibleRows = 8;

QAction* copyAction(const QString& text, const QKeySequence& keys, QWidget* owner) {
    auto* action = new QAction(text, owner);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(action);
    return action;
}

QPushButton* copyButton(QAction* action, QWidget* parent) {
    auto* button = new QPushButton(action->text(), parent);
    button->setToolTip(QStringLiteral("%1 (%2)").arg(
        action->text(), action->shortcut().toString(QKeySequence::NativeText)));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}

}  // namespace

MemoryGridView::MemoryGridView(const QString& name, QWidget* parent)
    : QWidget(parent),
      m_model(new MemoryGridModel(this)),
      m_table(new QTableView(this)),
      m_copyHex(copyAction(QStringLiteral("Copy as hex"), QKeySequence::Copy, this)),
      m_copyText(copyAction(QStringLiteral("Copy as text"),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this)),
      m_copyHexButton(copyButton(m_copyHex, this)),
      m_copyTextButton(copyButton(m_copyText, this)) {
    m_table->setModel(m_model);
    m_table->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_table->horizontalHeader()->setFont(m_table->font());
    m_table->verticalHeader()->setFont(m_table->font());
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab leaves the grid; the arrow keys move within it.
    m_table->setTabKeyNavigation(false);
    m_table->setWordWrap(false);
    m_table->setShowGrid(false);
    m_table->setCornerButtonEnabled(true);
    m_table->setAccessibleName(name);
    m_table->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_table->addActions({m_copyHex, m_copyText});

    const QFontMetrics metrics(m_table->font());
    // The item view's own text margins on both sides, and a little air, so no cell elides.
    const int padding =
        2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1) +
        metrics.averageCharWidth() / 2 + 2;
    QHeaderView* columns = m_table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setMinimumSectionSize(1);
    for (int column = 0; column < MemoryGridModel::kAsciiColumn; ++column) {
        columns->resizeSection(column, metrics.horizontalAdvance(QStringLiteral("00")) + padding);
    }
    const int asciiWidth =
        metrics.horizontalAdvance(QString(rfid::MemoryGrid::kBytesPerRow, QLatin1Char('W'))) +
        padding;
    columns->resizeSection(MemoryGridModel::kAsciiColumn, asciiWidth);
    QHeaderView* rows = m_table->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(metrics.height() + padding / 2);
    // Room for the addresses of any memory bank, so that every grid is as wide.
    rows->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("00000")) + padding);
    // Every column in view: only a long read scrolls, and only downwards.
    m_table->setFixedWidth(rows->width() + columns->length() + 2 * m_table->frameWidth() +
                           m_table->verticalScrollBar()->sizeHint().width());
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // As tall as the rows it shows: a page's spare height stays below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_copyHexButton);
    buttons->addWidget(m_copyTextButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    layout->addLayout(buttons);

    connect(m_copyHex, &QAction::triggered, this, &MemoryGridView::copyHex);
    connect(m_copyText, &QAction::triggered, this, &MemoryGridView::copyText);
    hide();
}

MemoryGridView::~MemoryGridView() = default;

int MemoryGridView::contentWidth() const {
    return m_table->width();
}

const rfid::MemoryGrid& MemoryGridView::grid() const {
    return m_model->grid();
}

bool MemoryGridView::showHex(const QString& hex, qint64 startAddress) {
    const bool whole = hex.size() % 2 == 0;
    const std::optional<QByteArray> bytes =
        whole ? rfid::tryHexStringToBytes(hex) : std::optional<QByteArray>();
    if (!bytes || bytes->isEmpty()) {
        clear();
        return false;
    }
    m_model->setGrid(rfid::MemoryGrid(*bytes, startAddress));
    fitToContents();
    show();
    return true;
}

void MemoryGridView::clear() {
    m_model->setGrid({});
    hide();
}

void MemoryGridView::fitToContents() {
    const int rows = std::min(m_model->rowCount(), kVisibleRows);
    const int frame = 2 * m_table->frameWidth();
    m_table->setFixedHeight(m_table->horizontalHeader()->sizeHint().height() +
                            rows * m_table->verticalHeader()->defaultSectionSize() + frame);
}

QList<qsizetype> MemoryGridView::selectedBytes() const {
    const QModelIndexList selected = m_table->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return grid().allIndices();
    }
    QList<qsizetype> indices;
    for (const QModelIndex& index : selected) {
        indices << m_model->bytesOf(index);
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

void MemoryGridView::copyHex() {
    QApplication::clipboard()->setText(grid().hexOf(selectedBytes()));
}

void MemoryGridView::copyText() {
    QApplication::clipboard()->setText(grid().textOf(selectedBytes()));
}

}  // namespace tagbench::ui
