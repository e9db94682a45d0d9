/*
 * Checks the geometry of the main page at 1050 by 650 pixels, with no reader connected: connection
 * control and logo on top, inventory beside the actions card, status bar beneath. The page is
 * shown before anything is measured, so that its layout has placed the children.
 */
#include <gtest/gtest.h>
#include <QPushButton>

#include "services/service_registry.h"
#include "support/temporary_documents.h"
#include "ui/actions/device_actions_card.h"
#include "ui/controls/app_logo.h"
#include "ui/inventory/inventory_control.h"
#include "ui/main/connection_control.h"
#include "ui/main/main_layout.h"
#include "ui/main/status_bar.h"

namespace tagbench {
namespace {

TEST(MainLayout, StacksConnectionAndLogoOverInventoryAndActionsOverTheStatusBar) {
    test::TemporaryDocuments documents;
    services::ServiceRegistry registry;
    ui::MainLayout page(registry);
    page.resize(1050, 650);
    page.show();

    auto* connection = page.connectionControl();
    auto* logo = page.findChild<ui::AppLogo*>();
    auto* inventory = page.findChild<ui::InventoryControl*>();
    auto* actions = page.findChild<ui::DeviceActionsCard*>();
    auto* status = page.statusBar();
    ASSERT_TRUE(connection && logo && inventory && actions && status);

    EXPECT_EQ(connection->button()->text(), "Select Device");
    EXPECT_EQ(connection->x(), 20);
    // QRect::right() is x + width - 1, so a 20 pixel margin ends the widget at page.width() - 21:
    // for a width of 1050 that is column 1029.
    EXPECT_EQ(logo->geometry().right(), page.width() - 21);
    EXPECT_EQ(actions->width(), 250);
    EXPECT_EQ(actions->geometry().right(), page.width() - 21);
    EXPECT_EQ(inventory->x(), 20);
    EXPECT_LT(inventory->geometry().right(), actions->x());
    // The middle row takes the height the top row and the status bar leave.
    EXPECT_GT(inventory->y(), connection->geometry().bottom());
    EXPECT_LT(inventory->geometry().bottom(), status->y());
    EXPECT_GT(inventory->height(), page.height() / 2);
}

}  // namespace
}  // namespace tagbench
