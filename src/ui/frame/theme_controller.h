#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <functional>

namespace tagbench::services {
class ThemeNotifier;
}  // namespace tagbench::services

namespace tagbench::ui {

// The palette the platform offers, even while the application has set its own.
QPalette readPlatformPalette();

// Keeps the application's look in step with the theme service, and the theme service in step
// with the operating system. Qt 6.4 has no colour-scheme query, so the system's preference is
// read from the platform palette, again whenever the platform reports a theme or palette change.
class ThemeController : public QObject {
    Q_OBJECT
public:
    using PaletteProbe = std::function<QPalette()>;

    explicit ThemeController(services::ThemeNotifier* theme,
                             PaletteProbe probe = readPlatformPalette, QObject* parent = nullptr);
    ~ThemeController() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleSync();
    void syncWithSystem();
    void apply();

    QPointer<services::ThemeNotifier> m_theme;
    PaletteProbe m_probe;
    QPalette m_applied;
    bool m_syncScheduled = false;
    bool m_changingPalette = false;
};

}  // namespace tagbench::ui
