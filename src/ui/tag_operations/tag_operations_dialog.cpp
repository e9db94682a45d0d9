/*
 * Frames a set of tag operation screens with a title and a link note above a tab bar, each screen
 * scrolling on its own page. The constructor builds the pages and fixes the width once. Afterwards
 * two independent flags, one driven by the activity and one by the reader connector, meet in
 * applyEnabled, which enables the screens only while neither is set. Both paths move the focus to
 * the tab bar before they disable anything, because a disabled widget cannot keep it.
 */
#include "ui/tag_operations/tag_operations_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/connection/reader_device_connector.h"
#include "services/tag_operations/tag_operation_activity.h"
#include "ui/controls/custom_tab_bar_view.h"
#include "ui/controls/plain_label.h"
#include "ui/tag_operations/tag_operation_display.h"
#include "ui/widgets/memory_grid_view.h"

namespace tagbench::ui {

namespace {

constexpr int kGapBelowTabs = 8;
constexpr int kSpaceAroundPages = 10;
constexpr int kPreferredMinimumHeight = 350;
constexpr int kScreenMargin = 64;

// The scroll area becomes the parent of the content, so a screen is deleted together with its
// page. The content follows the viewport's width, and with the horizontal bar off, anything wider
// than that would be cut off; widthFor has to leave enough room.
QScrollArea* verticalScrollView(QWidget* content) {
    auto* view = new QScrollArea;
    view->setWidget(content);
    view->setWidgetResizable(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A frame for the screen's fields, not a stop of its own: it scrolls to the focused field.
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

}  // namespace

TagOperationsDialog::TagOperationsDialog(const QList<TagOperationDisplay*>& screens,
                                         QWidget* parent)
    : QWidget(parent),
      m_screens(screens),
      m_title(plainLabel(this)),
      m_linkLost(plainLabel(
          QStringLiteral("The connection to the reader was lost. Connect again to use these "
                         "screens."),
          this)),
      m_tabBar(new QTabBar(this)) {
    m_linkLost->setObjectName(QStringLiteral("linkLostNote"));
    m_linkLost->setWordWrap(true);
    m_linkLost->setContentsMargins(kSpaceAroundPages, kSpaceAroundPages, kSpaceAroundPages, 0);
    m_linkLost->hide();
    m_title->setObjectName(QStringLiteral("tagOperationsTitle"));
    m_title->setContentsMargins(kSpaceAroundPages, kSpaceAroundPages, kSpaceAroundPages, 0);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_title->hide();
    QFont bold = m_tabBar->font();
    bold.setBold(true);
    m_tabBar->setFont(bold);
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(false);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setDocumentMode(true);

    QList<QWidget*> pages;
    // Tab and page are added in the same pass, so one index means the same screen in both.
    for (TagOperationDisplay* screen : screens) {
        m_tabBar->addTab(screen->tab());
        pages.append(verticalScrollView(screen));
    }
    m_tabBar->setCurrentIndex(0);
    m_pages = new CustomTabBarView(m_tabBar, pages, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_linkLost);
    layout->addWidget(m_tabBar);
    layout->addSpacing(kGapBelowTabs);
    auto* pageFrame = new QVBoxLayout;
    pageFrame->setContentsMargins(kSpaceAroundPages, kSpaceAroundPages, kSpaceAroundPages,
                                  kSpaceAroundPages);
    pageFrame->addWidget(m_pages);
    layout->addLayout(pageFrame, 1);

    // Measured once, from the grids that exist now; a grid added to a screen later does not widen
    // the dialog.
    setFixedWidth(widthFor(screens));
}

int TagOperationsDialog::widthFor(const QList<TagOperationDisplay*>& screens) {
    // A memory grid shows 16 bytes a row, which the usual width cannot hold; the page's vertical
    // scroll bar takes its share.
    const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int width = kWidth;
    for (TagOperationDisplay* screen : screens) {
        const QMargins margins =
            screen->layout() ? screen->layout()->contentsMargins() : QMargins();
        // The search covers grids at any depth in the screen. With a grid of 480, screen margins
        // of 9 on each side and a scroll bar of 16, the sum is 480 + 18 + 20 + 16 = 534, which
        // replaces 400; a grid of 300 gives 354 and the width stays 400.
        for (const MemoryGridView* grid : screen->findChildren<MemoryGridView*>()) {
            width = std::max(width, grid->contentWidth() + margins.left() + margins.right() +
                                        2 * kSpaceAroundPages + scrollBar);
        }
    }
    return width;
}

// A null target fails both casts, as does a result of neither family, and ends in the empty string
// that setTarget takes as "no tag".
QString TagOperationsDialog::titleFor(const rfid::InventoryResult* target) {
    const QString separator = QStringLiteral("  \u00b7  ");
    if (const auto* hf = dynamic_cast<const rfid::HfInventoryResult*>(target)) {
        return QStringLiteral("UID ") + hf->tag.uid + separator +
               rfid::displayText(hf->tag.tagType);
    }
    if (const auto* uhf = dynamic_cast<const rfid::UhfInventoryResult*>(target)) {
        return QStringLiteral("EPC ") + uhf->tag.epc + separator + QStringLiteral("UHF tag");
    }
    return {};
}

void TagOperationsDialog::setTarget(const rfid::InventoryResult* target) {
    const QString title = titleFor(target);
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    setAccessibleName(title.isEmpty() ? QStringLiteral("Tag operations")
                                      : QStringLiteral("Tag operations on ") + title);
}

void TagOperationsDialog::followActivity(
    const std::shared_ptr<services::TagOperationActivity>& activity) {
    // The activity may outlive the dialog (closed while an operation still runs).
    activity->setBusyListener([dialog = QPointer<TagOperationsDialog>(this)](bool busy) {
        if (dialog) {
            dialog->setScreensBusy(busy);
        }
    });
}

// The focus is read before applyEnabled runs, since disabling the screens would already have moved
// it. A repeated busy call finds the focus outside the screens and so keeps the field remembered
// first.
void TagOperationsDialog::setScreensBusy(bool busy) {
    QWidget* focused = QApplication::focusWidget();
    if (busy) {
        const bool inScreens = focused && std::any_of(m_screens.begin(), m_screens.end(),
                                                      [focused](const TagOperationDisplay* screen) {
                                                          return screen->isAncestorOf(focused);
                                                      });
        // A disabled widget drops the focus; parked on the tab bar, Escape and the tabs still
        // work.
        if (inScreens) {
            m_focusBeforeBusy = focused;
            m_tabBar->setFocus(Qt::OtherFocusReason);
        }
    }
    m_busy = busy;
    // Has to come before the focus is given back: a field on a disabled screen cannot take it. If
    // the link was lost meanwhile, the field is still disabled here, and the focus stays on the
    // tab bar.
    applyEnabled();
    if (!busy && m_focusBeforeBusy) {
        // Unless the operator has moved on meanwhile.
        if (focused == m_tabBar && m_focusBeforeBusy->isEnabled() &&
            m_focusBeforeBusy->isVisible()) {
            m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
        }
        m_focusBeforeBusy.clear();
    }
}

void TagOperationsDialog::followConnection(services::ReaderDeviceConnector& connector) {
    const auto follow = [this, &connector] {
        setLinkLost(connector.reader() == nullptr ||
                    connector.connectionState() != services::DeviceConnectionState::connected);
    };
    connect(&connector, &services::ReaderDeviceConnector::changed, this, follow);
    // The signal reports only later changes, so the present state is applied once by hand.
    follow();
}

void TagOperationsDialog::setLinkLost(bool lost) {
    // Only the step from connected to lost moves the focus; repeated reports leave it where the
    // operator put it. Unlike the busy case, the field is not remembered.
    if (lost && !m_lost) {
        QWidget* focused = QApplication::focusWidget();
        // As while busy: the focus waits on the tab bar, where Escape still closes the dialog.
        if (focused && isAncestorOf(focused) && focused != m_tabBar) {
            m_tabBar->setFocus(Qt::OtherFocusReason);
        }
    }
    m_lost = lost;
    m_linkLost->setVisible(lost);
    applyEnabled();
}

void TagOperationsDialog::applyEnabled() {
    for (TagOperationDisplay* screen : std::as_const(m_screens)) {
        // Each flag holds the screens disabled on its own: an operation that ends after the link
        // was lost does not enable them again.
        screen->setEnabled(!m_busy && !m_lost);
    }
}

int TagOperationsDialog::minimumHeightFor(int screenHeight) {
    // A screen height of 600 gives 300, one of 1080 gives 350.
    return std::min(screenHeight / 2, kPreferredMinimumHeight);
}

int TagOperationsDialog::maximumHeightFor(int screenHeight) {
    // A height of 1080 gives 1016. Below 128 the margin would push the maximum under the minimum:
    // for 100, 36 against 50, so the minimum wins and the two limits never cross.
    return std::max(minimumHeightFor(screenHeight), screenHeight - kScreenMargin);
}

void TagOperationsDialog::fitToScreenHeight(int screenHeight) {
    setMinimumHeight(minimumHeightFor(screenHeight));
    setMaximumHeight(maximumHeightFor(screenHeight));
}

}  // namespace tagbench::ui
