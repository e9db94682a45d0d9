#include <gtest/gtest.h>
#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/inventory/flow_layout.h"

namespace tagbench {
namespace {

// Counts the layout's passes: every pass places all items, so the passes times the items is the
// work done.
class CountingFlowLayout final : public ui::FlowLayout {
public:
    using FlowLayout::FlowLayout;

    void setGeometry(const QRect& rect) override {
        ++passes;
        FlowLayout::setGeometry(rect);
    }

    int passes = 0;
};

struct Window {
    Window() {
        auto* column = new QVBoxLayout(&top);
        group = new QWidget(&top);
        layout = new CountingFlowLayout(group, 8, 8);
        column->addWidget(group);
        column->addStretch();
        top.resize(800, 1000);
        top.show();
        QApplication::processEvents();
    }

    // Fixed-size widgets, added as a screen adds its icons while shown.
    void add(int count) {
        for (int i = 0; i < count; ++i) {
            auto* icon = new QWidget(group);
            icon->setFixedSize(40, 20);
            layout->addWidget(icon);
        }
        layout->passes = 0;
        QApplication::processEvents();
    }

    QWidget top;
    QWidget* group;
    CountingFlowLayout* layout;
};

TEST(FlowLayout, IconsAddedWhileShownAreLaidOutInOnePassWhateverTheirNumber) {
    for (const int count : {3, 300}) {
        SCOPED_TRACE(count);
        Window window;
        window.add(count);
        // One pass per added icon made the layout quadratic: 15,000 icons froze the window.
        EXPECT_LE(window.layout->passes, 2);

        // And the pass placed them all: shown, in rows that fit the width, none on another.
        const int width = window.group->width();
        QRect previous;
        for (int i = 0; i < window.layout->count(); ++i) {
            const QWidget* icon = window.layout->itemAt(i)->widget();
            ASSERT_TRUE(icon->isVisible()) << i;
            const QRect place = icon->geometry();
            EXPECT_GE(place.left(), 0) << i;
            EXPECT_LE(place.right(), width) << i;
            if (i > 0) {
                const bool sameRow = place.top() == previous.top();
                EXPECT_TRUE(sameRow ? place.left() > previous.right()
                                    : place.top() > previous.bottom())
                    << i;
            }
            previous = place;
        }
        // The window around gives the group its new height on the next turn.
        QApplication::processEvents();
        EXPECT_GE(window.group->height(), previous.bottom());
    }
}

TEST(FlowLayout, ALaterBatchIsLaidOutOnceAndALayoutTheOwnerDisabledStaysDisabled) {
    Window window;
    window.add(5);
    window.add(200);
    EXPECT_LE(window.layout->passes, 2);
    EXPECT_EQ(window.layout->count(), 205);
    EXPECT_TRUE(window.layout->isEnabled());

    window.layout->setEnabled(false);
    window.add(1);
    EXPECT_FALSE(window.layout->isEnabled());
    EXPECT_EQ(window.layout->passes, 0);
}

}  // namespace
}  // namespace tagbench
