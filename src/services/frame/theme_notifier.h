#pragma once

#include <QObject>

namespace tagbench::services {

enum class ThemeMode { system, light, dark };

// Which of the two themes is in use. By default it follows the operating system; the user
// interface reports the system's preference as it changes.
class ThemeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    ThemeMode themeMode() const { return m_mode; }
    void setThemeMode(ThemeMode mode);

    bool systemPrefersDark() const { return m_systemPrefersDark; }
    void setSystemPrefersDark(bool dark);

    bool isDark() const;

signals:
    void changed();

private:
    ThemeMode m_mode = ThemeMode::system;
    bool m_systemPrefersDark = false;
};

}  // namespace tagbench::services
