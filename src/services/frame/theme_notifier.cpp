/*
 * Derives whether the dark theme applies from the chosen mode and the system's preference.
 */
#include "services/frame/theme_notifier.h"

namespace tagbench::services {

void ThemeNotifier::setThemeMode(ThemeMode mode) {
    if (m_mode == mode) {
        return;
    }
    m_mode = mode;
    emit changed();
}

void ThemeNotifier::setSystemPrefersDark(bool dark) {
    if (m_systemPrefersDark == dark) {
        return;
    }
    // Stored and announced even under a fixed light or dark mode, so that a later switch to system
    // finds the current value.
    m_systemPrefersDark = dark;
    emit changed();
}

bool ThemeNotifier::isDark() const {
    switch (m_mode) {
        case ThemeMode::light:
            return false;
        case ThemeMode::dark:
            return true;
        case ThemeMode::system:
            break;
    }
    return m_systemPrefersDark;
}

}  // namespace tagbench::services
