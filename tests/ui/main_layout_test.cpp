/*
 * Checks the main page's geometry at 1050 by 650: first where its parts stand, then how the
 * inventory table shares its width among the columns. The second test works out the width each
 * column needs from font metrics, paddings and the sort arrow, and compares it with the header's
 * real section sizes. It feeds the table three times, with a short EPC, a long EPC and an added
 * TID, and each stage builds on the columns and rows of the one before.
 */
#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QPushButton>
#include <memory>

#include "rfid/uhf_inventory_result.h"
#include "services/service_registry.h"
#include "support/eventually.h"
#include "support/temporary_documents.h"
#include "ui/actions/device_actions_card.h"
#include "ui/controls/app_logo.h"
#include "ui/inventory/inventory_cell_delegate.h"
#include "ui/inventory/inventory_control.h"
#include "ui/inventory/inventory_filter_proxy.h"
#include "ui/inventory/inventory_header_view.h"
#include "ui/inventory/inventory_table.h"
#include "ui/main/connection_control.h"
#include "ui/main/main_layout.h"
#include "ui/main/status_bar.h"

namespace tagbench {
namespace {

TEST(MainLayout, StacksConnectionAndLogoOverInventoryAndActionsOverTheStatusBar) {
    // Set up before the registry and, by reverse destruction, gone only after it.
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
    // right() is the last pixel inside the widget, x + width - 1. At a page width of 1050 it must
    // be 1029, which leaves pixels 1030 to 1049 as a margin of 20, the same as on the left.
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

// At the window's default size the standard columns of a UHF reader and a 96-bit EPC show in
// full, headers in their own font with room for the sort arrow; a 496-bit EPC is cut in the
// middle and takes only the room the other columns leave.
TEST(MainLayout, TheDefaultSizeShowsA96BitEpcAndTheStandardColumnsInFull) {
    test::TemporaryDocuments documents;
    services::ServiceRegistry registry;
    ui::MainLayout page(registry);
    page.resize(1050, 650);
    page.show();
    auto* table = page.findChild<ui::InventoryTable*>();
    ASSERT_TRUE(table);

    // The first argument decides on the TID column: it is false here and true further down, where
    // "TID" appears at index 1.
    const QStringList names = rfid::UhfInventoryResult::getTableHeaders(false, true, true);
    ASSERT_EQ(names, QStringList({"EPC", "RSSI", "Timestamp", "Last Antenna", "Count"}));
    QList<rfid::TableHeaderElementPtr> all;
    for (const QString& name : names) {
        all.append(
            std::make_shared<const rfid::TableHeaderElement>(rfid::TableHeaderElement{name}));
    }
    const QDateTime widest(QDate(2026, 12, 28), QTime(23, 58, 58));
    const auto row = [&](const QString& epc) -> rfid::InventoryResultPtr {
        // The other values are long ones, such as -128 for the RSSI and a seven-digit count, so
        // that columns which fit them also fit shorter values.
        return std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{epc, {}, -128}, 4, widest,
                                                          8'888'888);
    };
    const rfid::InventoryResultPtr epc96 = row("3074257BF7194E4000001A85");
    table->setColumns(all, names);
    table->setRows(QList{epc96});

    ui::InventoryHeaderView* header = table->headerView();
    const QFontMetrics headerMetrics(header->font());
    const QFontMetrics cellMetrics(table->font());
    // The header's name with its padding and the sort arrow, or the cell's text with its padding.
    const auto headerNeed = [&](int c) {
        // The arrow's room is counted even though nothing is sorted, so sorting by a column later
        // doesn't cut its name.
        return headerMetrics.horizontalAdvance(names[c]) + 2 * ui::InventoryHeaderView::kPadding +
               ui::InventoryHeaderView::kArrowSize;
    };
    const auto cellNeed = [&](const rfid::InventoryResultPtr& r, int c) {
        return cellMetrics.horizontalAdvance(r->toTableData({names[c]})[0]) +
               2 * ui::InventoryCellDelegate::kPadding;
    };
    const auto fitsInFull = [&](int c, const rfid::InventoryResultPtr& r) {
        return header->sectionSize(c) >= headerNeed(c) && header->sectionSize(c) >= cellNeed(r, c);
    };
    const auto everyColumnFits = [&](const rfid::InventoryResultPtr& r) {
        for (int c = 0; c < names.size(); ++c) {
            if (!fitsInFull(c, r)) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(test::eventually([&] { return everyColumnFits(epc96); }));
    for (int c = 0; c < names.size(); ++c) {
        EXPECT_GE(header->sectionSize(c), headerNeed(c)) << names[c].toStdString();
        EXPECT_GE(header->sectionSize(c), cellNeed(epc96, c)) << names[c].toStdString();
    }
    // The sections together fill the viewport exactly, with neither a gap at the right nor
    // anything to scroll to.
    EXPECT_EQ(header->length(), table->viewport()->width());

    // A 496-bit EPC: cut in the middle, while the other columns keep showing in full.
    const rfid::InventoryResultPtr epc496 = row(QString(124, 'E'));
    table->setRows(QList{epc96, epc496});
    // Both bounds matter: the EPC column must grow beyond the short EPC's need by taking spare
    // room, yet stay too narrow for the long one.
    ASSERT_TRUE(test::eventually([&] {
        return header->sectionSize(0) > cellNeed(epc96, 0) &&
               header->sectionSize(0) < cellNeed(epc496, 0);
    }));
    for (int c = 1; c < names.size(); ++c) {
        EXPECT_TRUE(fitsInFull(c, epc496)) << names[c].toStdString();
    }
    EXPECT_EQ(header->length(), table->viewport()->width());
    const QModelIndex epcCell = table->proxy()->index(1, 0);
    // Makes sure that row 1 of the proxy is the long EPC before its elide mode is checked.
    ASSERT_EQ(epcCell.data().toString(), QString(124, 'E'));
    EXPECT_EQ(ui::InventoryCellDelegate::elideMode(epcCell), Qt::ElideMiddle);
    // Column 2 is the timestamp: an ordinary column is cut at its end, not in the middle.
    EXPECT_EQ(ui::InventoryCellDelegate::elideMode(table->proxy()->index(1, 2)), Qt::ElideRight);

    // With the TID shown as well there is not room for everything: the TID gives way, cut in the
    // middle, and the EPC and the standard columns still show in full.
    const QStringList withTid = rfid::UhfInventoryResult::getTableHeaders(true, true, true);
    ASSERT_EQ(withTid.indexOf("TID"), 1);
    // Inserted at the same index as in withTid, so that the column list and the names stay in the
    // same order.
    all.insert(1,
               std::make_shared<const rfid::TableHeaderElement>(rfid::TableHeaderElement{"TID"}));
    const auto tagged = std::make_shared<rfid::UhfInventoryResult>(
        rfid::UhfTag{"3074257BF7194E4000001A85", "E2801160600002054E4F6A2B", -128}, 4, widest,
        8'888'888);
    table->setColumns(all, withTid);
    table->setRows(QList<rfid::InventoryResultPtr>{tagged});
    // The helpers above look names up in the list without the TID, where index 1 is "RSSI". This
    // one uses withTid, where index 1 is "TID", and takes the larger of the header's and the
    // cell's need.
    const auto need = [&](int c) {
        return std::max(headerMetrics.horizontalAdvance(withTid[c]) +
                            2 * ui::InventoryHeaderView::kPadding +
                            ui::InventoryHeaderView::kArrowSize,
                        cellMetrics.horizontalAdvance(tagged->toTableData({withTid[c]})[0]) +
                            2 * ui::InventoryCellDelegate::kPadding);
    };
    ASSERT_TRUE(test::eventually([&] {
        // The section count comes first, because with the former columns section 1 would still be
        // the RSSI and its width would say nothing about the TID.
        return header->count() == withTid.size() && header->sectionSize(1) < need(1) &&
               header->length() == table->viewport()->width();
    }));
    for (int c = 0; c < withTid.size(); ++c) {
        if (c != 1) {
            EXPECT_GE(header->sectionSize(c), need(c)) << withTid[c].toStdString();
        }
    }
    // Giving way means being cut, not vanishing: the TID column keeps some width.
    EXPECT_GT(header->sectionSize(1), 0);
    EXPECT_EQ(ui::InventoryCellDelegate::elideMode(table->proxy()->index(0, 1)), Qt::ElideMiddle);
}

}  // namespace
}  // namespace tagbench
