#include <gtest/gtest.h>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "services/frame/application_directory_notifier.h"
#include "services/frame/frame_scheduler.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/service_registry.h"
#include "support/temporary_documents.h"
#include "ui/frame/message_bar.h"
#include "ui/frame/orvanto_app.h"
#include "ui/main_window.h"

namespace tagbench {
namespace {

TEST(FrameStartup, WindowHasItsTitleAndSizes) {
    services::ServiceRegistry services;
    ui::OrvantoApp app(services);
    const ui::MainWindow& window = app.window();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("TagBench 3"));
    EXPECT_EQ(window.size(), QSize(1050, 650));
    EXPECT_EQ(window.minimumSize(), QSize(550, 600));
}

TEST(FrameStartup, MessagesBeforeTheFirstFrameAreDroppedAndTheFolderIsSetAfterIt) {
    // Declared first, so the temporary folder is in place before any service exists and is removed
    // after all of them.
    test::TemporaryDocuments documents;
    services::ServiceRegistry services;
    QString folderSeenByPage;
    // The page stands for the screens built with the window: a service created there schedules
    // its own after-frame work, like the connector loading the last connection settings.
    ui::OrvantoApp app(services, [&folderSeenByPage](services::ServiceRegistry& registry) {
        // Registered while the page is being built. The name it records shows that the folder was
        // already set when this callback ran, so page services can depend on it.
        registry.frameSchedulerProvider()->addPostFrameCallback([&folderSeenByPage, &registry] {
            folderSeenByPage = registry.applicationDirectoryProvider()->folderName();
        });
        return new QLabel(QStringLiteral("page"));
    });
    ui::MessageBar* bar = app.window().messageBar();
    services::SnackBarStateNotifier* snackBar = services.snackBarProvider();
    services::ApplicationDirectoryNotifier* directory = services.applicationDirectoryProvider();

    snackBar->showError(QStringLiteral("before the window exists"));
    // Connected before show(), so the signal cannot be missed.
    QSignalSpy firstFrame(services.frameSchedulerProvider(),
                          &services::FrameScheduler::firstFrameDrawn);
    app.show();
    snackBar->showInfo(QStringLiteral("shown but not yet drawn"));
    EXPECT_EQ(directory->folderName(), QStringLiteral("Orvanto-App"));

    // Runs the event loop for up to two seconds; the frame is drawn in here, not in show().
    ASSERT_TRUE(firstFrame.wait(2000));
    EXPECT_FALSE(bar->currentMessage().has_value()) << "early messages must not be replayed";
    EXPECT_EQ(directory->applicationDirectory(), documents.documents() + "/TagBench-3/");
    EXPECT_EQ(folderSeenByPage, QStringLiteral("TagBench-3"));

    snackBar->showError(QStringLiteral("after the first frame"));
    ASSERT_TRUE(bar->currentMessage().has_value());
    EXPECT_EQ(bar->currentMessage()->text, QStringLiteral("after the first frame"));
    EXPECT_EQ(bar->currentMessage()->kind, services::OperatorMessage::Kind::error);
    EXPECT_TRUE(bar->isVisible());
}

}  // namespace
}  // namespace tagbench
