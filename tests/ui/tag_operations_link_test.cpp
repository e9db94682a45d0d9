// The tag operations dialog over a link that drops: a note says so and no screen can act until
// the reader is connected again.

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QVBoxLayout>

#include "ui/main_sim_fixture.h"
#include "ui/tag_operations/tag_operation_display.h"
#include "ui/tag_operations/tag_operations_dialog.h"

namespace tagbench {
namespace {

class FieldScreen : public ui::TagOperationDisplay {
public:
    FieldScreen() : field(new QLineEdit(this)) { (new QVBoxLayout(this))->addWidget(field); }
    QString tab() const override { return QStringLiteral("Read"); }
    QLineEdit* field;
};

class TagOperationsLinkTest : public test::MainSimTest {
protected:
    const services::ConnectionSettings kSettings{
        device::ConnectionType::tcp, QStringLiteral("127.0.0.1"), 1, std::nullopt, 115200};
};

TEST_F(TagOperationsLinkTest, ALostLinkDisablesTheScreensUntilTheNextConnection) {
    connectWith(kSettings);
    auto* screen = new FieldScreen;
    ui::TagOperationsDialog dialog({screen});
    dialog.followConnection(connector);
    dialog.show();
    EXPECT_TRUE(dialog.linkLostNote()->isHidden());
    EXPECT_TRUE(screen->isEnabled());

    QCoro::waitFor(connector.disconnect());
    EXPECT_FALSE(dialog.linkLostNote()->isHidden());
    EXPECT_EQ(dialog.linkLostNote()->text(),
              "The connection to the reader was lost. Connect again to use these screens.");
    EXPECT_FALSE(screen->isEnabled());
    // An operation ending meanwhile does not bring the screens back.
    dialog.setScreensBusy(true);
    dialog.setScreensBusy(false);
    EXPECT_FALSE(screen->isEnabled());

    connectWith(kSettings);
    EXPECT_TRUE(dialog.linkLostNote()->isHidden());
    EXPECT_TRUE(screen->isEnabled());
    // Busy still wins over a live link.
    dialog.setScreensBusy(true);
    EXPECT_FALSE(screen->isEnabled());
    dialog.setScreensBusy(false);
    EXPECT_TRUE(screen->isEnabled());
}

TEST_F(TagOperationsLinkTest, OpenedWithoutAReaderTheScreensAreDisabledAtOnce) {
    auto* screen = new FieldScreen;
    ui::TagOperationsDialog dialog({screen});
    dialog.followConnection(connector);
    EXPECT_FALSE(dialog.linkLostNote()->isHidden());
    EXPECT_FALSE(screen->isEnabled());
}

}  // namespace
}  // namespace tagbench
