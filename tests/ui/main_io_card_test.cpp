/*
 * Checks the pin card through its public surface: pixel colours in the rendered icons, click
 * indexes, texts, visibility and the work a state change causes. A card is built from a list of
 * output states, a list of input states and a callback. setStates then replaces both lists, and
 * the tests read the buttons and icons again to see what changed. The last test puts the card in a
 * layout that counts its own passes.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "ui/inventory/flow_layout.h"
#include "ui/main/io_card.h"

namespace tagbench {
namespace {

// Whether the image holds the given colour anywhere.
bool shows(const QImage& image, const QColor& color) {
    // The match is exact, so blended edge pixels don't count; one fully covered pixel is enough
    // for true.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == color) {
                return true;
            }
        }
    }
    return false;
}

const QColor kRed(Qt::red);
const QColor kGrey(128, 128, 128);

TEST(IoCard, ShowsOneButtonPerOutputAndOneIconPerInputInTheirStateColours) {
    // Declared before the card because the callback holds a reference to it and must not outlive
    // it.
    QList<int> toggled;
    ui::IoCard card({true, false}, {false, false, true}, [&](int index) { toggled << index; });
    card.show();
    ASSERT_EQ(card.outputButtons().size(), 2);
    ASSERT_EQ(card.inputIcons().size(), 3);
    const QList<bool> outputs{true, false};
    for (int i = 0; i < 2; ++i) {
        const QImage image = card.outputButtons()[i]->icon().pixmap(24).toImage();
        EXPECT_EQ(shows(image, kRed), outputs[i]) << i;
        EXPECT_EQ(shows(image, kGrey), !outputs[i]) << i;
    }
    const QList<bool> inputs{false, false, true};
    for (int i = 0; i < 3; ++i) {
        const QImage image = card.inputIcons()[i]->pixmap().toImage();
        EXPECT_EQ(shows(image, kRed), inputs[i]) << i;
    }

    // Clicked in reverse order, so that {1, 0} proves each button reports its own index and not
    // the order of the clicks.
    QTest::mouseClick(card.outputButtons()[1], Qt::LeftButton);
    QTest::mouseClick(card.outputButtons()[0], Qt::LeftButton);
    EXPECT_EQ(toggled, (QList<int>{1, 0}));

    // New states recolour the same buttons.
    QToolButton* first = card.outputButtons()[0];
    card.setStates({false, true}, {true, false, false});
    EXPECT_EQ(card.outputButtons()[0], first);
    EXPECT_FALSE(shows(first->icon().pixmap(24).toImage(), kRed));
    EXPECT_TRUE(shows(card.outputButtons()[1]->icon().pixmap(24).toImage(), kRed));
    EXPECT_TRUE(shows(card.inputIcons()[0]->pixmap().toImage(), kRed));
}

// The tooltip and the name for a screen reader both give the pin's direction, number and level,
// and follow the level.
TEST(IoCard, EachPinIsNamedAndTippedWithItsDirectionNumberAndLevel) {
    ui::IoCard card({true, false}, {false, true}, [](int) {});
    // Reads the card anew on each call, outputs before inputs, and checks on the way that tooltip
    // and accessible name agree.
    const auto texts = [&card] {
        QStringList names;
        for (QToolButton* button : card.outputButtons()) {
            EXPECT_EQ(button->toolTip(), button->accessibleName());
            names << button->accessibleName();
        }
        for (QLabel* icon : card.inputIcons()) {
            EXPECT_EQ(icon->toolTip(), icon->accessibleName());
            names << icon->accessibleName();
        }
        return names;
    };
    EXPECT_EQ(texts(), (QStringList{"Output 1: on", "Output 2: off", "Input 1: inactive",
                                    "Input 2: active"}));
    card.setStates({false, true}, {true, false});
    EXPECT_EQ(texts(), (QStringList{"Output 1: off", "Output 2: on", "Input 1: active",
                                    "Input 2: inactive"}));
}

TEST(IoCard, WithNoOutputsAndNoInputsItShowsNothing) {
    // The host comes first so that the card is destroyed before it; a parent deletes the children
    // it still has, and this one lives on the stack.
    QWidget host;
    ui::IoCard card(
        {}, {}, [](int) {}, &host);
    host.show();
    // Showing a parent also shows its children unless they were hidden explicitly, so the card
    // must have hidden itself.
    EXPECT_TRUE(card.isHidden());
    EXPECT_EQ(card.sizeHint(), QSize(0, 0));

    card.setStates({false}, {});
    EXPECT_FALSE(card.isHidden());
    EXPECT_EQ(card.outputButtons().size(), 1);
    EXPECT_GT(card.sizeHint().width(), 0);

    card.setStates({}, {});
    EXPECT_TRUE(card.isHidden());
    EXPECT_TRUE(card.outputButtons().isEmpty());
}

// Counts the passes of the status bar's layout around the card.
class CountingFlowLayout final : public ui::FlowLayout {
public:
    using FlowLayout::FlowLayout;

    void setGeometry(const QRect& rect) override {
        ++passes;
        FlowLayout::setGeometry(rect);
    }

    int passes = 0;
};

TEST(IoCard, ManyNewIconsOnAShownCardLayTheBarOutAFewTimesNotOncePerIcon) {
    // The same limit holds for both sizes. At two passes per icon, 400 outputs and 400 inputs
    // would need about 1600.
    for (const int count : {2, 400}) {
        SCOPED_TRACE(count);
        QWidget bar;
        auto* layout = new CountingFlowLayout(&bar, 16, 16);
        auto* card = new ui::IoCard(
            {true}, {false}, [](int) {}, &bar);
        layout->addWidget(card);
        bar.resize(600, 200);
        bar.show();
        QApplication::processEvents();
        // Drops the passes of the first showing, which the events processed above have settled.
        layout->passes = 0;

        card->setStates(QList<bool>(count, false), QList<bool>(count, true));
        QApplication::processEvents();
        // Each icon shown on its own laid the bar out twice: quadratic in the pins.
        EXPECT_LE(layout->passes, 4);
        ASSERT_EQ(card->outputButtons().size(), count);
        // Guards against a low count reached by leaving the new icons hidden.
        EXPECT_TRUE(card->isVisible());
        EXPECT_TRUE(card->outputButtons().last()->isVisible());
        EXPECT_TRUE(card->inputIcons().last()->isVisible());
    }
}

}  // namespace
}  // namespace tagbench
