/*
 * Checks a page view that follows a tab bar by sliding. The fixture builds four tabs with one
 * label page each and records each page that comes into sight while the view scrolls. Tests change
 * the tab or drag the view, wait for the settled signal, and then compare the visible pages, the
 * recorded ones and the pages' positions. Positions are compared only once the view is at rest,
 * because a far jump brings two distant pages side by side.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <set>

#include "support/eventually.h"
#include "ui/controls/custom_tab_bar_view.h"

namespace tagbench {
namespace {

class CustomTabBarViewTest : public ::testing::Test {
protected:
    CustomTabBarViewTest() {
        QList<QWidget*> pages;
        for (int i = 0; i < 4; ++i) {
            // The tabs are added before the view is created, so tab i and page i match from the
            // start.
            m_tabBar->addTab(QString("Tab %1").arg(i));
            pages << new QLabel(QString("Page %1").arg(i));
        }
        m_view = new ui::CustomTabBarView(m_tabBar, pages, &m_host);
        auto* layout = new QVBoxLayout(&m_host);
        layout->addWidget(m_tabBar);
        layout->addWidget(m_view);
        m_host.resize(400, 300);
        m_host.show();
        // Every page that comes into sight during a movement.
        QObject::connect(m_view, &ui::CustomTabBarView::scrolled, [this] {
            for (QWidget* page : m_view->visiblePages()) {
                m_seen.insert(indexOf(page));
            }
        });
    }

    int indexOf(QWidget* page) const {
        for (int i = 0; i < m_view->count(); ++i) {
            if (m_view->page(i) == page) {
                return i;
            }
        }
        return -1;
    }

    QList<int> visibleIndexes() const {
        QList<int> indexes;
        for (QWidget* page : m_view->visiblePages()) {
            indexes << indexOf(page);
        }
        return indexes;
    }

    // Each page lies at its own place in the strip, one view width apart.
    void expectPagesInGivenOrder() const {
        for (int i = 1; i < m_view->count(); ++i) {
            EXPECT_EQ(m_view->page(i)->x() - m_view->page(i - 1)->x(), m_view->width());
        }
    }

    // Declared first because the tab bar is created with it as parent. The host also deletes the
    // tab bar and the view, which is why those are plain pointers.
    QWidget m_host;
    QTabBar* m_tabBar = new QTabBar(&m_host);
    ui::CustomTabBarView* m_view = nullptr;
    std::set<int> m_seen;
};

TEST_F(CustomTabBarViewTest, AFarTabIsReachedWithOnePageStepNotPassingTheOnesBetween) {
    ASSERT_EQ(visibleIndexes(), QList<int>{0});
    // Created before the tab changes, so that the signal cannot be missed.
    QSignalSpy settled(m_view, &ui::CustomTabBarView::settled);
    m_tabBar->setCurrentIndex(2);
    EXPECT_EQ(m_view->shownIndex(), 2);
    EXPECT_TRUE(m_view->isMoving());
    // Right after the jump the page shown so far is still the one in sight.
    EXPECT_EQ(visibleIndexes(), QList<int>{0});
    ASSERT_TRUE(settled.wait(2000));
    EXPECT_EQ(visibleIndexes(), QList<int>{2});
    // Page 1 lies between the two but must not come into sight at any point of the movement.
    EXPECT_EQ(m_seen, (std::set<int>{0, 2}));
    // With page 2 at 0 and the pages one width apart, page 0 now lies two widths to the left.
    EXPECT_EQ(m_view->page(2)->x(), 0);
    expectPagesInGivenOrder();
}

TEST_F(CustomTabBarViewTest, NeighbouringTabsSlideAndBackwardsFarJumpsToo) {
    struct Step {
        int tab;
        std::set<int> seen;
    };
    // Each step starts where the last one ended, beginning at tab 0: 0 to 1, 1 to 3, 3 to 0, 0 to
    // 1. The recorded pages are cleared each time and must be just the start and the target.
    for (const Step& step : {Step{1, {0, 1}}, Step{3, {1, 3}}, Step{0, {3, 0}}, Step{1, {0, 1}}}) {
        m_seen.clear();
        QSignalSpy settled(m_view, &ui::CustomTabBarView::settled);
        m_tabBar->setCurrentIndex(step.tab);
        ASSERT_TRUE(settled.wait(2000)) << step.tab;
        EXPECT_EQ(m_seen, step.seen) << step.tab;
        EXPECT_EQ(visibleIndexes(), QList<int>{step.tab});
        expectPagesInGivenOrder();
    }
}

TEST_F(CustomTabBarViewTest, DraggingThePagesSelectsTheTabOfTheNearestPage) {
    const int y = m_view->height() / 2;
    QSignalSpy settled(m_view, &ui::CustomTabBarView::settled);
    // The labels take no mouse presses, so the drag reaches the view wherever it starts.
    QTest::mousePress(m_view, Qt::LeftButton, {}, QPoint(300, y));
    QTest::mouseMove(m_view, QPoint(200, y));
    QTest::mouseMove(m_view, QPoint(50, y));  // 250 of 380 pixels: past half a page
    EXPECT_EQ(m_tabBar->currentIndex(), 0);   // not a whole page yet
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, QPoint(50, y));
    EXPECT_EQ(m_tabBar->currentIndex(), 1);
    ASSERT_TRUE(settled.wait(2000));
    EXPECT_EQ(visibleIndexes(), QList<int>{1});

    // A short drag back springs back to the same page.
    QTest::mousePress(m_view, Qt::LeftButton, {}, QPoint(100, y));
    // 40 pixels to the right uncover part of page 0, but less than half of it, so page 1 remains
    // the nearest.
    QTest::mouseMove(m_view, QPoint(140, y));
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, QPoint(140, y));
    EXPECT_EQ(m_tabBar->currentIndex(), 1);
    ASSERT_TRUE(settled.wait(2000));
    EXPECT_EQ(visibleIndexes(), QList<int>{1});
}

TEST_F(CustomTabBarViewTest, TheViewAsksForTheHeightOfThePageShown) {
    auto* tall = qobject_cast<QLabel*>(m_view->page(2));
    ASSERT_NE(tall, nullptr);
    tall->setText("Page 2\n\n\n\n\n\n\nend");
    // Drops the cached sizes, so that the height measured next already takes the longer text into
    // account.
    m_host.layout()->invalidate();
    const int growth = tall->sizeHint().height() - m_view->page(0)->sizeHint().height();
    ASSERT_GT(growth, 0);
    const int before = m_host.sizeHint().height();

    // A tap on the tab.
    m_tabBar->setCurrentIndex(2);
    // Only the page's share of the height may change. If the pages ask for 20 and 160 and the host
    // for 60, growth is 140 and the host must end at 200.
    EXPECT_TRUE(test::becomes([&] { return m_host.sizeHint().height(); }, before + growth));
}

TEST_F(CustomTabBarViewTest, NewPagesReplaceTheOldOnesAtTheCurrentTab) {
    m_tabBar->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_view->isMoving(); }));
    // Becomes null when the page is deleted, which shows that setPages() disposes of the old
    // pages. Deletion may come later from the event loop, so the last check waits for it.
    QPointer<QWidget> old = m_view->page(0);
    QList<QWidget*> pages{new QLabel("A"), new QLabel("B"), new QLabel("C"), new QLabel("D")};
    m_view->setPages(pages);
    EXPECT_EQ(m_view->page(1), pages[1]);
    EXPECT_EQ(visibleIndexes(), QList<int>{1});
    EXPECT_TRUE(QTest::qWaitFor([&] { return old.isNull(); }));
}

}  // namespace
}  // namespace tagbench
