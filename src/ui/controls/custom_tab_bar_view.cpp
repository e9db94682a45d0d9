#include "ui/controls/custom_tab_bar_view.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTabBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace tagbench::ui {

namespace {

// The CSS "ease" curve.
QEasingCurve easeCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

}  // namespace

CustomTabBarView::CustomTabBarView(QTabBar* tabBar, const QList<QWidget*>& pages, QWidget* parent)
    : QWidget(parent), m_tabBar(tabBar), m_animation(new QVariantAnimation(this)) {
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(easeCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOffset(value.toReal()); });
    if (m_tabBar) {
        // The bar's scroll arrows are no stops for Tab: on the bar the arrow keys choose the tab.
        for (QToolButton* arrow : m_tabBar->findChildren<QToolButton*>()) {
            arrow->setFocusPolicy(Qt::NoFocus);
        }
        m_shownIndex = std::max(0, m_tabBar->currentIndex());
        connect(m_tabBar, &QTabBar::currentChanged, this, &CustomTabBarView::onTabChanged);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setPages(pages);
}

CustomTabBarView::~CustomTabBarView() {
    if (m_tabBar) {
        disconnect(m_tabBar, nullptr, this, nullptr);
    }
    m_animation->stop();
}

void CustomTabBarView::setPages(const QList<QWidget*>& pages) {
    // Stopping midway does not emit finished(), so the handler that would clear the counter never
    // runs and it is cleared here by hand.
    m_animation->stop();
    m_warpUnderway = 0;
    for (QWidget* old : std::as_const(m_pages)) {
        // Pages found in both lists are kept. The others are hidden now and deleted from the event
        // loop, so a page may still be inside one of its own handlers.
        if (!pages.contains(old)) {
            old->deleteLater();
            old->hide();
        }
    }
    m_pages = pages;
    m_slots = pages;
    for (QWidget* page : std::as_const(m_pages)) {
        // Changing the parent hides a widget, so each page is shown again; layoutPages() below
        // then hides those out of sight.
        page->setParent(this);
        page->show();
    }
    const int wanted = m_tabBar ? m_tabBar->currentIndex() : m_shownIndex;
    // With three pages, a wanted index of 5 becomes 2 and -1 becomes 0.
    m_shownIndex = m_pages.isEmpty() ? 0 : std::clamp(wanted, 0, count() - 1);
    m_offset = m_shownIndex;
    layoutPages();
    updateGeometry();
}

QWidget* CustomTabBarView::page(int index) const {
    return index >= 0 && index < count() ? m_pages[index] : nullptr;
}

QList<QWidget*> CustomTabBarView::visiblePages() const {
    QList<QWidget*> shown;
    for (QWidget* page : m_slots) {
        if (page->isVisible() && page->geometry().intersects(rect())) {
            shown.append(page);
        }
    }
    return shown;
}

QSize CustomTabBarView::sizeHint() const {
    // The height follows the page shown.
    const QWidget* current = page(m_shownIndex);
    return current ? current->sizeHint() : QSize(0, 0);
}

// The width is left at zero so that a wide page does not stop the window from getting narrower.
QSize CustomTabBarView::minimumSizeHint() const {
    const QWidget* current = page(m_shownIndex);
    return current ? QSize(0, current->minimumSizeHint().height()) : QSize(0, 0);
}

void CustomTabBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPages();
}

void CustomTabBarView::onTabChanged(int index) {
    // While selectTab() is changing the bar, the shown index is already set and the drag controls
    // the offset, so no slide may start.
    if (m_scrollHandling > 0 || index < 0 || index >= count()) {
        return;
    }
    const int previous = m_shownIndex;
    if (index == previous && m_warpUnderway == 0) {
        return;
    }
    // The height follows the page shown.
    const auto heightFollows = qScopeGuard([this] { updateGeometry(); });
    if (m_warpUnderway > 0) {
        // A new choice while still sliding: finish at the new page from where the strip is.
        m_animation->stop();
        // The interrupted movement may have been a jump with two slots swapped, and its own
        // clean-up will not run any more.
        restoreOrder();
        m_offset = std::clamp(m_offset, 0.0, qreal(count() - 1));
        m_shownIndex = index;
        animateTo(index, false);
        return;
    }
    m_shownIndex = index;
    if (std::abs(index - previous) == 1) {
        animateTo(index, false);
        return;
    }
    // A far tab: lay the page shown so far next to the target, jump there unseen and slide the
    // last page width, so that the pages in between never pass by.
    const int start = index > previous ? index - 1 : index + 1;
    // From tab 0 to 4 the start is 3: slots 0 and 3 trade pages, the offset jumps to 3, where page
    // 0 now lies, and the slide runs from 3 to 4. From 4 to 1 it starts at 2.
    m_slots.swapItemsAt(start, previous);
    // Raised around the jump so that isMoving() is already true for whoever hears scrolled().
    ++m_warpUnderway;
    setOffset(start);
    --m_warpUnderway;
    animateTo(index, true);
}

void CustomTabBarView::animateTo(qreal target, bool restoreOrderAfter) {
    ++m_warpUnderway;
    m_animation->stop();
    // Drops the handler of a replaced movement, which would otherwise run at the end of this one
    // too.
    disconnect(m_animation, &QVariantAnimation::finished, this, nullptr);
    connect(m_animation, &QVariantAnimation::finished, this, [this, restoreOrderAfter] {
        disconnect(m_animation, &QVariantAnimation::finished, this, nullptr);
        if (restoreOrderAfter) {
            // The target's slot is never part of the swap, so putting the order back at rest moves
            // nothing in view.
            restoreOrder();
        }
        // Set to zero and not counted down, because interrupted movements have raised the counter
        // without lowering it.
        m_warpUnderway = 0;
        setOffset(m_shownIndex);
        emit settled();
    });
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(target);
    m_animation->start();
}

void CustomTabBarView::restoreOrder() {
    m_slots = m_pages;
    layoutPages();
}

void CustomTabBarView::setOffset(qreal offset) {
    if (offset == m_offset) {
        return;
    }
    m_offset = offset;
    layoutPages();
    emit scrolled();
}

void CustomTabBarView::layoutPages() {
    const int w = width();
    for (int slot = 0; slot < m_slots.size(); ++slot) {
        QWidget* page = m_slots[slot];
        // At width 400 and offset 0.5, slot 0 lies at -200 and slot 1 at 200, both partly visible.
        // At offset 1, slot 0 ends exactly at the left edge and is hidden.
        const int x = static_cast<int>(std::lround((slot - m_offset) * w));
        page->setGeometry(x, 0, w, height());
        // Pages out of sight are hidden so that they take no focus and no paint time.
        page->setVisible(x < w && x + w > 0);
    }
}

int CustomTabBarView::nearestPage() const {
    return std::clamp(static_cast<int>(std::lround(m_offset)), 0, std::max(0, count() - 1));
}

void CustomTabBarView::selectTab(int index) {
    // The bar reports its new index from inside setCurrentIndex(), so the guard has to be up
    // before that call and down after it.
    ++m_scrollHandling;
    m_shownIndex = index;
    if (m_tabBar) {
        m_tabBar->setCurrentIndex(index);
    }
    --m_scrollHandling;
    updateGeometry();
}

void CustomTabBarView::mousePressEvent(QMouseEvent* event) {
    // Presses reach here only where no page content took them.
    if (event->button() != Qt::LeftButton || m_warpUnderway > 0 || count() < 2 || width() == 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_dragStartX = event->position().x();
    m_dragStartOffset = m_offset;
    event->accept();
}

void CustomTabBarView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Dragging left raises the offset: from x = 300 to 100 at width 400 is half a page.
    const qreal moved = (m_dragStartX - event->position().x()) / width();
    setOffset(std::clamp(m_dragStartOffset + moved, 0.0, qreal(count() - 1)));
    // More than a whole page away from the selected tab: the tab follows to the nearest page.
    if (std::abs(m_offset - m_shownIndex) >= 1.0) {
        selectTab(nearestPage());
    }
    event->accept();
}

void CustomTabBarView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    const int nearest = nearestPage();
    // The tab is settled before the slide, because the end of the animation places the strip at
    // the shown index.
    if (nearest != m_shownIndex) {
        selectTab(nearest);
    }
    animateTo(nearest, false);
    event->accept();
}

}  // namespace tagbench::ui
