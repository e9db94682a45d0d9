#include "ui/frame/orvanto_app.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QStyleFactory>

#include "services/frame/application_directory_notifier.h"
#include "services/frame/frame_scheduler.h"
#include "services/frame/logging_notifier.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/frame/theme_notifier.h"
#include "services/service_registry.h"
#include "ui/frame/first_frame_watcher.h"
#include "ui/frame/message_bar.h"
#include "ui/frame/theme_controller.h"
#include "ui/main_window.h"

namespace tagbench::ui {

OrvantoApp::OrvantoApp(services::ServiceRegistry& services, const PageFactory& mainPage,
                       QObject* parent)
    : QObject(parent), m_services(services) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The palettes are made for Fusion; it draws them the same on every platform.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    m_theme = std::make_unique<ThemeController>(services.themeProvider());

    // Scheduled before the page is built, so that services the page creates find the final
    // application folder when their own after-frame work runs.
    services::FrameScheduler* frames = services.frameSchedulerProvider();
    frames->addPostFrameCallback([self = QPointer(this)] {
        if (self) {
            self->afterFirstFrame();
        }
    });

    m_window = std::make_unique<MainWindow>();
    if (mainPage) {
        m_window->setContentWidget(mainPage(services));
    }
    m_firstFrame = std::make_unique<FirstFrameWatcher>(m_window.get());
    connect(m_firstFrame.get(), &FirstFrameWatcher::firstFrameDrawn, frames,
            &services::FrameScheduler::frameDrawn);
}

OrvantoApp::~OrvantoApp() = default;

void OrvantoApp::show() {
    m_window->show();
}

void OrvantoApp::afterFirstFrame() {
    m_window->messageBar()->attachTo(m_services.snackBarProvider());
    m_services.loggingProvider();
    m_services.applicationDirectoryProvider()->setApplicationTitle();
}

}  // namespace tagbench::ui
