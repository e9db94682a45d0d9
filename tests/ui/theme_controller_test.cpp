/*
 * Checks that the application palette follows the theme notifier and the system's light or dark
 * preference. The fixture gives the controller a probe in place of the real system: a test flips
 * m_systemDark, announces the change through Qt, and then compares the notifier and the
 * application palette with the expected theme. The probe counts its calls, which shows how often
 * the controller looks. The palette belongs to the whole application, so the fixture resets it
 * after each test. The last test leaves the probe out and reads the real platform palette.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "services/frame/theme_notifier.h"
#include "ui/frame/theme_controller.h"
#include "ui/frame/theme_palette.h"

namespace tagbench {
namespace {

QPalette systemPalette(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x202020) : QColor(0xEFEFEF));
    palette.setColor(QPalette::WindowText, dark ? QColor(0xF0F0F0) : QColor(0x101010));
    return palette;
}

class ThemeControllerTest : public ::testing::Test {
protected:
    // The default palette drops what the controller set, so that the next test does not start with
    // this one's colours.
    ~ThemeControllerTest() override { QApplication::setPalette(QPalette()); }

    std::unique_ptr<ui::ThemeController> makeController() {
        // The probe reads m_systemDark when it is called, so a later flip is seen by a controller
        // that already exists.
        return std::make_unique<ui::ThemeController>(&m_theme, [this] {
            ++m_probes;
            return systemPalette(m_systemDark);
        });
    }

    services::ThemeNotifier m_theme;
    bool m_systemDark = false;
    int m_probes = 0;
};

TEST_F(ThemeControllerTest, StartsWithTheSystemsPreference) {
    for (const bool dark : {false, true}) {
        m_systemDark = dark;
        auto controller = makeController();
        EXPECT_EQ(m_theme.isDark(), dark);
        EXPECT_EQ(QApplication::palette(), ui::themePalette(dark));
        QWidget widget;
        EXPECT_EQ(ui::isDarkPalette(widget.palette()), dark);
    }
}

// The operating system switching its mode reaches the program as a theme change on every window,
// or as a change of the application palette.
TEST_F(ThemeControllerTest, SwitchesWhenTheSystemSwitchesWhileRunning) {
    enum class Trigger { themeChangeOnWindows, applicationPaletteChange };
    for (const auto trigger : {Trigger::themeChangeOnWindows, Trigger::applicationPaletteChange}) {
        m_systemDark = false;
        auto controller = makeController();
        QWidget first;
        QWidget second;
        first.show();
        second.show();
        ASSERT_FALSE(m_theme.isDark());

        // Starting from light, dark and then light are both real changes, so each pass has a
        // signal to wait for.
        for (const bool dark : {true, false}) {
            QSignalSpy changed(&m_theme, &services::ThemeNotifier::changed);
            m_systemDark = dark;
            const int probesBefore = m_probes;
            if (trigger == Trigger::themeChangeOnWindows) {
                // Both windows get the event, yet the probe count below may rise by one only: the
                // controller has to merge them.
                for (QWidget* window : {&first, &second}) {
                    QEvent themeChange(QEvent::ThemeChange);
                    QApplication::sendEvent(window, &themeChange);
                }
            } else {
                QApplication::setPalette(systemPalette(dark));
            }
            // wait() counts only signals that arrive while it runs, so the switch has to come from
            // the event loop and not from inside the trigger.
            ASSERT_TRUE(changed.wait(1000)) << "trigger " << int(trigger) << ", dark " << dark;
            // Lets any further queued look at the system happen before the probes are counted.
            QApplication::processEvents();
            EXPECT_EQ(m_theme.isDark(), dark);
            EXPECT_EQ(QApplication::palette(), ui::themePalette(dark));
            EXPECT_EQ(ui::isDarkPalette(first.palette()), dark);
            EXPECT_EQ(m_probes - probesBefore, 1) << "one system change, one look at the system";
        }
    }
}

TEST_F(ThemeControllerTest, AFixedModeIgnoresTheSystem) {
    m_theme.setThemeMode(services::ThemeMode::light);
    m_systemDark = true;
    auto controller = makeController();
    // The system's preference is still recorded; it just does not decide the palette in a fixed
    // mode.
    EXPECT_TRUE(m_theme.systemPrefersDark());
    EXPECT_EQ(QApplication::palette(), ui::lightPalette());

    m_theme.setThemeMode(services::ThemeMode::dark);
    EXPECT_EQ(QApplication::palette(), ui::darkPalette());
}

// Reading the platform's palette must not be fooled by the palette the program set, and must
// leave that palette in place.
TEST_F(ThemeControllerTest, PlatformPaletteIsReadBehindTheApplicationsOwn) {
    // With the program's own palette cleared, the next line captures the platform's colours for
    // comparison.
    QApplication::setPalette(QPalette());
    const QPalette platform = QApplication::palette();

    m_theme.setThemeMode(services::ThemeMode::dark);
    ui::ThemeController controller(&m_theme);
    ASSERT_EQ(QApplication::palette(), ui::darkPalette());

    const QPalette read = ui::readPlatformPalette();
    EXPECT_EQ(read.color(QPalette::Window), platform.color(QPalette::Window));
    EXPECT_EQ(read.color(QPalette::WindowText), platform.color(QPalette::WindowText));
    EXPECT_EQ(QApplication::palette(), ui::darkPalette());
}

}  // namespace
}  // namespace tagbench
