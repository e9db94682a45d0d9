/*
 * Turns clicks on a popup's checkable chips into an edited list of shown columns. setColumns()
 * takes in both lists and either rebuilds the chips or only re-checks them; a click then edits
 * m_working and passes a copy to the callback. Chip i stands for m_all[i], so m_chips and m_all
 * have to change together, which is why the chips are rebuilt whenever the list of all columns
 * differs.
 */
#include "ui/inventory/table_header_selector.h"

#include <QEvent>
#include <QMenu>
#include <QWidgetAction>

#include "ui/controls/icons.h"
#include "ui/inventory/flow_layout.h"

namespace tagbench::ui {

namespace {

constexpr int kChipSpacing = 8;
constexpr int kItemHeight = 48;

const QString& chipStyle() {
    static const QString style = QStringLiteral(
        "QToolButton { border: 1px solid palette(mid); border-radius: 8px; padding: 4px 10px; }"
        "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
        " border-color: palette(highlight); }");
    return style;
}

}  // namespace

TableHeaderSelector::TableHeaderSelector(QWidget* parent)
    : QToolButton(parent), m_menu(new QMenu(this)), m_chipBox(new QWidget) {
    setToolTip(QStringLiteral("Change table view"));
    setAccessibleName(toolTip());
    setAutoRaise(true);
    setIconSize({24, 24});
    applyIcon();

    m_menu->setWindowFlags(m_menu->windowFlags() | Qt::FramelessWindowHint |
                           Qt::NoDropShadowWindowHint);
    // Lets what lies behind show through outside the rounded corners drawn by the style sheet.
    m_menu->setAttribute(Qt::WA_TranslucentBackground);
    m_menu->setStyleSheet(
        QStringLiteral("QMenu { background: palette(window); border: 1px solid palette(mid);"
                       " border-radius: 10px; padding: 8px; }"));
    new FlowLayout(m_chipBox, kChipSpacing, kChipSpacing);
    m_chipBox->setMinimumHeight(kItemHeight);
    auto* item = new QWidgetAction(m_menu);
    // The action takes ownership of the chip box, which was created without a parent.
    item->setDefaultWidget(m_chipBox);
    // The chips are the content; the item itself is no menu choice.
    item->setEnabled(true);
    m_menu->addAction(item);

    connect(this, &QToolButton::clicked, this, &TableHeaderSelector::openPopup);
}

TableHeaderSelector::~TableHeaderSelector() = default;

void TableHeaderSelector::setColumns(const QList<rfid::TableHeaderElementPtr>& all,
                                     const QList<rfid::TableHeaderElementPtr>& shown) {
    // Set before the branch, as both paths end in syncChips(), which reads it.
    m_working = shown;
    if (all != m_all) {
        m_all = all;
        rebuildChips();
    } else {
        syncChips();
    }
}

void TableHeaderSelector::rebuildChips() {
    for (QAbstractButton* chip : m_chips) {
        delete chip;
    }
    m_chips.clear();
    for (int i = 0; i < m_all.size(); ++i) {
        auto* chip = new QToolButton(m_chipBox);
        chip->setText(m_all[i]->name);
        chip->setCheckable(true);
        chip->setStyleSheet(chipStyle());
        // The captured index stays right because a change of m_all replaces every chip and its
        // connection.
        connect(chip, &QToolButton::toggled, this, [this, i](bool on) { onChipToggled(i, on); });
        m_chipBox->layout()->addWidget(chip);
        m_chips.append(chip);
    }
    syncChips();
    m_chipBox->adjustSize();
}

void TableHeaderSelector::syncChips() {
    for (int i = 0; i < m_chips.size(); ++i) {
        // Without the blocker setChecked() would emit toggled, and a mere sync would run
        // onChipToggled() and report a change to the owner.
        const QSignalBlocker quiet(m_chips[i]);
        m_chips[i]->setChecked(m_working.contains(m_all[i]));
    }
}

void TableHeaderSelector::onChipToggled(int index, bool on) {
    const rfid::TableHeaderElementPtr& element = m_all[index];
    if (on) {
        // A column already in the list keeps its place and is not added twice.
        if (!m_working.contains(element)) {
            m_working.append(element);
        }
    } else {
        m_working.removeAll(element);
    }
    if (m_onChanged) {
        // A copy: the callback's answer may replace the working copy while it runs.
        const QList<rfid::TableHeaderElementPtr> chosen = m_working;
        m_onChanged(chosen);
    }
}

void TableHeaderSelector::openPopup() {
    if (!isEnabled()) {
        return;
    }
    m_menu->popup(mapToGlobal(QPoint(0, kMenuOffset)));
}

void TableHeaderSelector::applyIcon() {
    setIcon(icons::tune(palette().color(QPalette::ButtonText)));
}

void TableHeaderSelector::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // The icon is drawn in the palette's button text colour, so it has to be made again when the
    // palette changes.
    if (event->type() == QEvent::PaletteChange) {
        applyIcon();
    }
}

}  // namespace tagbench::ui
