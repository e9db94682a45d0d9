#include "ui/frame/theme_controller.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QTimer>

#include "services/frame/theme_notifier.h"
#include "ui/frame/theme_palette.h"

namespace tagbench::ui {

namespace {

// The desktop's own font family: the theme's designed family has no licence that lets the
// program ship it, and asking for a family that is not there hands the choice to the font
// matcher, which differs from machine to machine.
void applyThemeFonts() {
    const QFont font = QApplication::font();
    QFont buttonFont = font;
    buttonFont.setWeight(QFont::Medium);
    QApplication::setFont(buttonFont, "QPushButton");
}

}  // namespace

QPalette readPlatformPalette() {
    if (!QCoreApplication::testAttribute(Qt::AA_SetPalette)) {
        return QApplication::palette();
    }
    // An empty palette lets every role fall back to the platform's; the application's own is put
    // back at once.
    const QPalette own = QApplication::palette();
    QApplication::setPalette(QPalette());
    const QPalette platform = QApplication::palette();
    QApplication::setPalette(own);
    return platform;
}

ThemeController::ThemeController(services::ThemeNotifier* theme, PaletteProbe probe,
                                 QObject* parent)
    : QObject(parent), m_theme(theme), m_probe(std::move(probe)) {
    applyThemeFonts();
    connect(theme, &services::ThemeNotifier::changed, this, &ThemeController::apply);
    syncWithSystem();
    apply();
    qApp->installEventFilter(this);
}

ThemeController::~ThemeController() {
    qApp->removeEventFilter(this);
}

bool ThemeController::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ThemeChange:
            scheduleSync();
            break;
        case QEvent::ApplicationPaletteChange:
            if (!m_changingPalette && QApplication::palette() != m_applied) {
                scheduleSync();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void ThemeController::scheduleSync() {
    // One platform change reaches every window and widget; answer it once.
    if (m_syncScheduled) {
        return;
    }
    m_syncScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_syncScheduled = false;
        syncWithSystem();
        apply();
    });
}

void ThemeController::syncWithSystem() {
    if (!m_theme) {
        return;
    }
    m_changingPalette = true;
    const QPalette platform = m_probe();
    m_changingPalette = false;
    m_theme->setSystemPrefersDark(isDarkPalette(platform));
}

void ThemeController::apply() {
    if (!m_theme) {
        return;
    }
    const QPalette wanted = themePalette(m_theme->isDark());
    m_applied = wanted;
    if (QApplication::palette() == wanted && QCoreApplication::testAttribute(Qt::AA_SetPalette)) {
        return;
    }
    m_changingPalette = true;
    QApplication::setPalette(wanted);
    m_changingPalette = false;
}

}  // namespace tagbench::ui
