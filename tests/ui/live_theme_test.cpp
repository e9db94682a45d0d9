// Switching the theme while the program runs: what is on screen must look exactly as it does when
// the program starts in that theme. Kept colours (a label coloured once, a border written into a
// style sheet once, an icon tinted once) show up as pixels that differ.
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "main_sim_fixture.h"
#include "services/frame/theme_notifier.h"
#include "support/eventually.h"
#include "ui/actions/device_actions_card.h"
#include "ui/controls/led_display.h"
#include "ui/frame/theme_controller.h"
#include "ui/frame/theme_palette.h"
#include "ui/main/connection_control.h"

namespace tagbench::test {
namespace {

class LiveThemeTest : public MainSimTest {
protected:
    ~LiveThemeTest() override { QApplication::setPalette(QPalette()); }

    void useTheme(bool dark) {
        theme.setThemeMode(dark ? services::ThemeMode::dark : services::ThemeMode::light);
        ASSERT_TRUE(eventually([&] { return QApplication::palette() == ui::themePalette(dark); }));
        QApplication::processEvents();
    }

    // The widget as drawn now, after every pending refresh.
    static QImage rendered(QWidget* widget) {
        QApplication::processEvents();
        // The focus mark depends on which window is active, not on the theme.
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        return widget->grab().toImage();
    }

    services::ThemeNotifier theme;
    ui::ThemeController controller{&theme, [] { return ui::themePalette(false); }};
};

TEST_F(LiveThemeTest, AfterLightDarkLightEveryPartLooksAsOnAFreshStartInThatTheme) {
    connectWith(
        {device::ConnectionType::tcp, QStringLiteral("127.0.0.1"), 1, std::nullopt, 115200});
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Case cases[] = {
        {"active LED",
         [] { return std::make_unique<ui::LedDisplay>("Connected", QColor(128, 128, 128)); }},
        {"inactive LED",
         [] {
             auto led = std::make_unique<ui::LedDisplay>("Ant 1", QColor(Qt::green));
             led->setActive(false);
             return led;
         }},
        {"count box",
         [this] {
             auto card = std::make_unique<ui::DeviceActionsCard>(registry);
             card->resize(250, 600);
             return card;
         }},
        {"connection icon",
         [this] {
             auto control = std::make_unique<ui::ConnectionControl>(registry, connector);
             control->resize(400, 40);
             return control;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useTheme(false);
        const std::unique_ptr<QWidget> running = c.make();
        running->show();
        rendered(running.get());
        for (const bool dark : {true, false}) {
            useTheme(dark);
            const std::unique_ptr<QWidget> fresh = c.make();
            fresh->resize(running->size());
            fresh->show();
            const QImage now = rendered(running.get());
            const QImage expected = rendered(fresh.get());
            EXPECT_EQ(now.size(), expected.size());
            int differing = 0;
            for (int y = 0; y < std::min(now.height(), expected.height()); ++y) {
                for (int x = 0; x < std::min(now.width(), expected.width()); ++x) {
                    differing += now.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
                }
            }
            EXPECT_EQ(differing, 0) << (dark ? "dark" : "light again");
        }
    }
}

}  // namespace
}  // namespace tagbench::test
