#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QWidget;

namespace tagbench::services {
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

class FirstFrameWatcher;
class MainWindow;
class ThemeController;

// The application shell: the theme, the main window with the page it shows, and the work that
// waits for the first frame (the message bar starts taking messages, the log exists, the
// application folder gets its final name).
class OrvantoApp : public QObject {
    Q_OBJECT
public:
    // Builds the page the window shows; null leaves the window empty.
    using PageFactory = std::function<QWidget*(services::ServiceRegistry&)>;

    explicit OrvantoApp(services::ServiceRegistry& services, const PageFactory& mainPage = {},
                        QObject* parent = nullptr);
    ~OrvantoApp() override;

    MainWindow& window() const { return *m_window; }
    void show();

private:
    void afterFirstFrame();

    services::ServiceRegistry& m_services;
    std::unique_ptr<ThemeController> m_theme;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<FirstFrameWatcher> m_firstFrame;
};

}  // namespace tagbench::ui
