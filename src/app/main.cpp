/*
 * Starts the desktop program: it sets up Qt, installs the notifier's filter, builds the service
 * registry and the shell window, then runs the event loop until exit.
 */
#include <QApplication>

#include "services/frame/logging_notifier.h"
#include "services/service_registry.h"
#include "ui/frame/orvanto_app.h"
#include "ui/main/main_layout.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Wayland desktops match the window to its menu entry (name, icon) by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.orvanto.tagbench3"));
    tagbench::services::LoggingNotifier::installFilter();

    // Declared before shell, so it is destroyed after the window that was given it.
    tagbench::services::ServiceRegistry services;
    tagbench::ui::OrvantoApp shell(services,
                                   [](tagbench::services::ServiceRegistry& registry) -> QWidget* {
                                       return new tagbench::ui::MainLayout(registry);
                                   });
    shell.show();
    return app.exec();
}
