/*
 * Checks the bar that shows operator messages along the bottom of a host widget. Messages queue up
 * and are shown one after another, each for the display time given to the constructor, with a
 * signal when one appears and when it leaves. Further tests cover the colours, the position when
 * the host is resized, markup shown as plain text, and a bar detaching from its notifier when
 * destroyed.
 */
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <vector>

#include "services/frame/snack_bar_state_notifier.h"
#include "ui/frame/message_bar.h"

namespace tagbench {
namespace {

using namespace std::chrono_literals;
using Kind = services::OperatorMessage::Kind;

// Short enough that three messages in turn take about 120 ms, well within the 2000 ms the test
// waits.
constexpr auto kShortDisplay = 40ms;

class MessageBarTest : public ::testing::Test {
protected:
    MessageBarTest() {
        m_host.resize(600, 400);
        m_host.show();
    }

    QWidget m_host;
};

TEST_F(MessageBarTest, ShowsOneMessageAtATimeInArrivalOrderEachForTheDisplayTime) {
    ui::MessageBar bar(&m_host, kShortDisplay);
    struct Event {
        bool shown;
        QString text;
        qint64 atMs;
    };
    std::vector<Event> events;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&bar, &ui::MessageBar::messageShown, [&](const services::OperatorMessage& m) {
        events.push_back({true, m.text, clock.elapsed()});
    });
    QObject::connect(&bar, &ui::MessageBar::messageHidden, [&](const services::OperatorMessage& m) {
        events.push_back({false, m.text, clock.elapsed()});
    });

    bar.enqueueMessage({Kind::error, QStringLiteral("first")});
    bar.enqueueMessage({Kind::error, QStringLiteral("second")});
    bar.enqueueMessage({Kind::info, QStringLiteral("third")});
    ASSERT_TRUE(bar.currentMessage().has_value());
    EXPECT_EQ(bar.currentMessage()->text, QStringLiteral("first"));
    // The first message is shown at once and leaves the queue, so of three enqueued two are
    // waiting.
    EXPECT_EQ(bar.queuedCount(), 2u);
    EXPECT_TRUE(bar.isVisible());

    // Three messages give six events, one shown and one hidden each. qWaitFor() keeps the event
    // loop running, which the bar's timing needs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 6; }, 2000));
    const QStringList order{"+first", "-first", "+second", "-second", "+third", "-third"};
    QStringList seen;
    for (const auto& e : events) {
        seen << (e.shown ? "+" : "-") + e.text;
    }
    EXPECT_EQ(seen, order);
    for (std::size_t i = 0; i < events.size(); i += 2) {
        // Even entries are the shown events and the entry after each is its hidden event. The one
        // millisecond of slack allows for times cut to whole milliseconds: 39 passes, 38 fails.
        EXPECT_GE(events[i + 1].atMs - events[i].atMs, kShortDisplay.count() - 1)
            << events[i].text.toStdString() << " left too early";
    }
    EXPECT_FALSE(bar.isVisible());
    EXPECT_FALSE(bar.currentMessage().has_value());

    // Once idle, a new message appears at once.
    bar.enqueueMessage({Kind::info, QStringLiteral("later")});
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.currentMessage()->text, QStringLiteral("later"));
}

TEST_F(MessageBarTest, ErrorsAreRedAndInformationIsLightBlue) {
    struct Case {
        Kind kind;
        int minHue;
        int maxHue;
        bool light;
    };
    // Red sits around hue 0/360, light blue around 190-200.
    const std::vector<Case> cases{{Kind::error, -15, 15, false}, {Kind::info, 180, 210, true}};
    for (const auto& c : cases) {
        ui::MessageBar bar(&m_host, kShortDisplay);
        bar.enqueueMessage({c.kind, QStringLiteral("colour")});
        const QImage image = bar.grab().toImage();
        // A pixel close to the corner, to hit the background and not the text.
        const QColor painted = image.pixelColor(2, 2);
        int hue = painted.hslHue();
        // Hue is a circle, so a red may read as 350; subtracting 360 makes it -10, inside -15 to
        // 15. The light blue case has a maxHue of 210 and is left as it is.
        if (hue > 180 && c.maxHue < 180) {
            hue -= 360;
        }
        EXPECT_GE(hue, c.minHue) << "painted " << painted.name().toStdString();
        EXPECT_LE(hue, c.maxHue) << "painted " << painted.name().toStdString();
        EXPECT_GT(painted.hslSaturation(), 150);
        if (c.light) {
            EXPECT_GT(painted.lightness(), 100);
        }
    }
}

TEST_F(MessageBarTest, SitsAlongTheBottomEdgeAndFollowsTheHost) {
    ui::MessageBar bar(&m_host, kShortDisplay);
    bar.enqueueMessage({Kind::info, QStringLiteral("short")});
    // QRect::bottom() is y + height - 1, so in a host 400 pixels high the bar ends on row 399.
    EXPECT_EQ(bar.geometry().bottom(), m_host.height() - 1);
    EXPECT_EQ(bar.width(), m_host.width());
    EXPECT_LT(bar.height(), m_host.height() / 4);

    m_host.resize(800, 500);
    EXPECT_EQ(bar.geometry().bottom(), 499);
    EXPECT_EQ(bar.width(), 800);
}

TEST_F(MessageBarTest, MarkupInAMessageIsShownAsWritten) {
    ui::MessageBar bar(&m_host, kShortDisplay);
    const QString text = QStringLiteral("Tag <b>E200</b> & <img src=x>");
    bar.enqueueMessage({Kind::error, text});
    auto* label = bar.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), text);
    // The text alone proves little, since QLabel::text() returns the markup unchanged in either
    // format. With the default automatic format this string would be rendered as rich text, so the
    // plain format is what keeps the tags visible.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(MessageBarTest, ADestroyedBarNoLongerReceivesMessages) {
    services::SnackBarStateNotifier snackBar;
    {
        // The inner scope destroys the bar while the notifier lives on.
        ui::MessageBar bar(&m_host, kShortDisplay);
        bar.attachTo(&snackBar);
        snackBar.showError(QStringLiteral("reaches the bar"));
        ASSERT_TRUE(bar.currentMessage().has_value());
        EXPECT_EQ(bar.currentMessage()->text, QStringLiteral("reaches the bar"));
    }
    EXPECT_FALSE(snackBar.hasMessageArea());
    // With no message area left, the call has to return without reaching the destroyed bar.
    snackBar.showError(QStringLiteral("dropped"));
}

}  // namespace
}  // namespace tagbench
