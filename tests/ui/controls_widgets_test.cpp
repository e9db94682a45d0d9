/*
 * Checks the small controls one by one: the labeled switch, the LED display, the outlined icon
 * button, the icons and the logo. Widgets are operated by mouse, keyboard or accessibility
 * actions, and signal spies or counters tell what reached the outside. Appearance is checked
 * through geometry, palette colours and single pixels of grabbed images. The logo tests feed a
 * theme notifier and read back the image path that the logo has chosen.
 */
#include <gtest/gtest.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>

#include "services/frame/theme_notifier.h"
#include "support/eventually.h"
#include "ui/controls/app_logo.h"
#include "ui/controls/icons.h"
#include "ui/controls/labeled_switch.h"
#include "ui/controls/led_display.h"
#include "ui/controls/outlined_icon_button.h"

namespace tagbench {
namespace {

// Runs an accessibility action on a widget, as a screen reader or test robot does.
void runAccessibleAction(QWidget* widget, const QString& action) {
    // The assertions here return from this helper only, so the caller carries on after a failure
    // and its own checks fail as well. Qt keeps the interface, so it is not deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(action))
        << accessible->actionInterface()->actionNames().join(',').toStdString();
    accessible->actionInterface()->doAction(action);
}

// Every way the operator can flip the switch is reported, so that the reader is told; the
// program's own setValue() is not.
TEST(LabeledSwitch, OnlyTheOperatorsFlipsAreReported) {
    struct Case {
        const char* name;
        void (*flip)(QAbstractButton* button);
    };
    const Case cases[] = {
        {"click", [](QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }},
        {"space key", [](QAbstractButton* button) { QTest::keyClick(button, Qt::Key_Space); }},
        {"accessibility toggle",
         [](QAbstractButton* button) {
             runAccessibleAction(button, QAccessibleActionInterface::toggleAction());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::LabeledSwitch box("TID");
        box.show();
        QSignalSpy toggled(&box, &ui::LabeledSwitch::toggled);

        // Sets the starting state to on, so the first flip must report false and the second true.
        // The spy is already connected, which is how the check below shows that setValue() stays
        // silent.
        box.setValue(true);
        EXPECT_TRUE(box.value());
        EXPECT_EQ(toggled.count(), 0);

        c.flip(box.switchButton());
        // Polled, since an accessibility action need not have taken effect when the call returns.
        // Waiting for the exact count also means that a flip reported twice is not taken for one.
        ASSERT_TRUE(test::eventually([&] { return toggled.count() == 1; }, 1000));
        EXPECT_FALSE(box.value());
        EXPECT_FALSE(toggled.at(0).at(0).toBool());

        c.flip(box.switchButton());
        ASSERT_TRUE(test::eventually([&] { return toggled.count() == 2; }, 1000));
        EXPECT_TRUE(toggled.at(1).at(0).toBool());
        // The inner button is what a screen reader lands on, so it has to carry the label text
        // itself.
        EXPECT_EQ(
            QAccessible::queryAccessibleInterface(box.switchButton())->text(QAccessible::Name),
            "TID");
    }
}

TEST(LedDisplay, TapsReachTheHandlerOnlyWhenActiveAndTappable) {
    struct Case {
        bool active;
        bool tappable;
        int taps;
    };
    // All four combinations are tried; a tap gets through only when both flags are set.
    for (const Case& c :
         {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}, Case{false, false, 0}}) {
        ui::LedDisplay led("Ant 1", Qt::green);
        led.setActive(c.active);
        led.setTappable(c.tappable);
        led.show();
        QSignalSpy tapped(&led, &ui::LedDisplay::tapped);
        QTest::mouseClick(led.lamp(), Qt::LeftButton);
        EXPECT_EQ(tapped.count(), c.taps) << c.active << c.tappable;
    }
}

TEST(LedDisplay, SaysItsStateInWordsAndATappableLampPressesThroughAccessibility) {
    // Neither setActive() nor setTappable() is called here, so the press below also shows that a
    // new display is active and tappable by default.
    ui::LedDisplay led("Ant 2", Qt::green);
    led.show();
    // The same interface is kept while state and label change, so the name must be worked out on
    // each request. It is the label alone, or label, colon and state; a new label keeps the state.
    QAccessibleInterface* lamp = QAccessible::queryAccessibleInterface(led.lamp());
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->text(QAccessible::Name), "Ant 2");
    led.setStateText("selected");
    EXPECT_EQ(lamp->text(QAccessible::Name), "Ant 2: selected");
    led.setLabel("Ant 3");
    EXPECT_EQ(lamp->text(QAccessible::Name), "Ant 3: selected");

    QSignalSpy tapped(&led, &ui::LedDisplay::tapped);
    runAccessibleAction(led.lamp(), QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(test::eventually([&] { return tapped.count() == 1; }, 1000));
    // A lamp that is only a display takes no focus.
    EXPECT_NE(led.lamp()->focusPolicy(), Qt::NoFocus);
    // Taking away the tap must also take the lamp out of the tab order, or the keyboard would stop
    // on something that cannot be pressed.
    led.setTappable(false);
    EXPECT_EQ(led.lamp()->focusPolicy(), Qt::NoFocus);
}

TEST(LedDisplay, InactiveFadesTheColourHalfwayToWhiteAndGreysTheLabel) {
    ui::LedDisplay led("RF On", QColor(200, 100, 0));
    EXPECT_EQ(led.lamp()->size(), QSize(20, 20));
    EXPECT_EQ(led.shownColor(), QColor(200, 100, 0));
    led.setActive(false);
    // Each channel is the mean of its value and 255, rounded down: (200 + 255) / 2 = 227, (100 +
    // 255) / 2 = 177 and (0 + 255) / 2 = 127.
    EXPECT_EQ(led.shownColor(), QColor(227, 177, 127));
    EXPECT_EQ(led.labelWidget()->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    // The lamp shows the faded colour in its middle.
    led.show();
    const QImage image = led.lamp()->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(227, 177, 127));
    led.setActive(true);
    EXPECT_NE(led.labelWidget()->palette().color(QPalette::WindowText), QColor(128, 128, 128));
}

TEST(LedDisplay, VerticalPutsTheLabelAboveTheLamp) {
    ui::LedDisplay across("A", Qt::red, ui::LedDisplay::Direction::horizontal);
    ui::LedDisplay down("A", Qt::red, ui::LedDisplay::Direction::vertical);
    across.show();
    down.show();
    // Comparing facing edges, not positions, also rules out an overlap of lamp and label. Both
    // geometries are relative to the parent, so the two need the same one.
    EXPECT_LT(across.lamp()->geometry().right(), across.labelWidget()->geometry().left());
    EXPECT_LT(down.labelWidget()->geometry().bottom(), down.lamp()->geometry().top());
}

TEST(OutlinedIconButton, WithoutAHandlerItIsDisabledAndAHandlerEnablesIt) {
    int presses = 0;
    // The empty handler is what disables the button; there is no separate call for it.
    ui::OutlinedIconButton button(ui::icons::check(), "Confirm", {});
    button.show();
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.size(), QSize(40, 40));
    EXPECT_EQ(button.iconSize(), QSize(20, 20));
    EXPECT_EQ(button.toolTip(), "Confirm");
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 0);

    // The handler may be set after construction, and the enabled state follows at once. It refers
    // to presses, which is declared before the button and so outlives it.
    button.setOnPressed([&] { ++presses; });
    EXPECT_TRUE(button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

TEST(Icons, AreDrawnInTheGivenColour) {
    for (const QIcon& icon :
         {ui::icons::check(Qt::red), ui::icons::closeCross(Qt::red), ui::icons::usb(Qt::red),
          ui::icons::networkCable(Qt::red), ui::icons::swipeLeft(Qt::red),
          ui::icons::swipeRight(Qt::red), ui::icons::thumbUp(Qt::red),
          ui::icons::thumbDown(Qt::red), ui::icons::search(Qt::red), ui::icons::refresh(Qt::red)}) {
        const QImage image = icon.pixmap(24, 24).toImage();
        bool red = false;
        for (int y = 0; y < image.height() && !red; ++y) {
            for (int x = 0; x < image.width() && !red; ++x) {
                // One pixel of the exact colour is enough, because blended edge pixels differ from
                // it. Both loops stop as soon as it is found.
                red = image.pixelColor(x, y) == QColor(Qt::red);
            }
        }
        EXPECT_TRUE(red);
    }
}

TEST(AppLogo, ChoosesTheVariantByThemeAndTheMarkByWidth) {
    struct Case {
        services::ThemeMode mode;
        bool systemDark;
        int width;
        QString image;
        QString accessibleName;
    };
    // The width limit lies between the third and fourth case: 171 still gets the full logo, 170
    // the smaller rings mark. The first two cases set the system preference against the chosen
    // mode to show that only the system mode follows it.
    const QList<Case> cases{
        {services::ThemeMode::light, true, 300, "logo_light.svg", "Orvanto Logo"},
        {services::ThemeMode::dark, false, 300, "logo_dark.svg", "Orvanto Logo"},
        {services::ThemeMode::system, true, 171, "logo_dark.svg", "Orvanto Logo"},
        {services::ThemeMode::system, false, 170, "rings_light_m.svg", "Orvanto Rings"},
        {services::ThemeMode::dark, false, 60, "rings_dark_m.svg", "Orvanto Rings"},
    };
    for (const Case& c : cases) {
        // Declared before the logo that is built on it, so it is destroyed after it.
        services::ThemeNotifier theme;
        theme.setSystemPrefersDark(c.systemDark);
        theme.setThemeMode(c.mode);
        ui::AppLogo logo(theme);
        logo.resize(c.width, 48);
        logo.show();
        EXPECT_EQ(logo.imagePath(), ":/assets/images/logo/" + c.image) << c.width;
        EXPECT_EQ(logo.accessibleName(), c.accessibleName) << c.width;
        // The path points into the compiled Qt resources, so this also fails when the file is
        // absent from them or is not a readable SVG.
        EXPECT_TRUE(QSvgRenderer(logo.imagePath()).isValid()) << c.image.toStdString();
    }
}

TEST(AppLogo, FollowsAThemeSwitchWhileShown) {
    // Nothing has set the system preference yet, so the first path below shows that it counts as
    // light until told otherwise.
    services::ThemeNotifier theme;
    theme.setThemeMode(services::ThemeMode::system);
    ui::AppLogo logo(theme);
    logo.resize(300, 48);
    logo.show();
    EXPECT_EQ(logo.imagePath(), ":/assets/images/logo/logo_light.svg");
    theme.setSystemPrefersDark(true);
    // Read with no event loop run in between, so the logo has to react to the notifier directly.
    EXPECT_EQ(logo.imagePath(), ":/assets/images/logo/logo_dark.svg");
    // And the image is drawn: the widget is not blank.
    const QImage image = logo.grab().toImage();
    // The corner pixel is taken as the background; a single differing pixel along the middle row
    // shows that something was drawn.
    const QColor first = image.pixelColor(0, 0);
    bool drawn = false;
    for (int x = 0; x < image.width() && !drawn; ++x) {
        drawn = image.pixelColor(x, image.height() / 2) != first;
    }
    EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace tagbench
