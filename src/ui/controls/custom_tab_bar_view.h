#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QTabBar;
class QVariantAnimation;

namespace tagbench::ui {

// The pages under a tab bar, one page wide, kept in step with the bar: choosing a tab slides to
// its page (one page step even when the tab is far away), and dragging the pages sideways selects
// the tab of the page that ends up shown.
class CustomTabBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 300;

    CustomTabBarView(QTabBar* tabBar, const QList<QWidget*>& pages, QWidget* parent = nullptr);
    ~CustomTabBarView() override;

    // Takes ownership; the previous pages are deleted.
    void setPages(const QList<QWidget*>& pages);

    int shownIndex() const { return m_shownIndex; }
    QWidget* page(int index) const;
    int count() const { return static_cast<int>(m_pages.size()); }

    // The pages that are at least partly inside the view at this moment, left to right.
    QList<QWidget*> visiblePages() const;
    bool isMoving() const { return m_warpUnderway > 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The visible part of the page strip moved.
    void scrolled();
    // A page movement started by the view itself has come to rest.
    void settled();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void onTabChanged(int index);
    void animateTo(qreal target, bool restoreOrderAfter);
    void setOffset(qreal offset);
    void layoutPages();
    void restoreOrder();
    int nearestPage() const;
    void selectTab(int index);

    QPointer<QTabBar> m_tabBar;
    QList<QWidget*> m_pages;  // in their given order
    QList<QWidget*> m_slots;  // in the order they are laid out (differs only during a jump)
    QVariantAnimation* m_animation;
    qreal m_offset = 0;  // in pages
    int m_shownIndex = 0;
    int m_warpUnderway = 0;
    int m_scrollHandling = 0;
    bool m_dragging = false;
    qreal m_dragStartX = 0;
    qreal m_dragStartOffset = 0;
};

}  // namespace tagbench::ui
