// Which screens the tag operations dialog offers for each kind of reader and tag, how they are
// bound, and the dialog's own frame: tabs, first page, height limits.

#include <gtest/gtest.h>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <memory>

#include "reader/settings/hf_at_reader_settings.h"
#include "reader/settings/uhf_ascii_reader_settings.h"
#include "reader/settings/uhf_at_reader_settings.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/service_registry.h"
#include "services/tag_operations/tag_operation_activity.h"
#include "ui/controls/custom_tab_bar_view.h"
#include "ui/tag_operations/hf_read_operation.h"
#include "ui/tag_operations/hf_write_operation.h"
#include "ui/tag_operations/membank_combo_box.h"
#include "ui/tag_operations/tag_operation_screens.h"
#include "ui/tag_operations/tag_operations_dialog.h"
#include "ui/tag_operations/uhf_lock_operation.h"
#include "ui/tag_operations/uhf_read_operation.h"
#include "ui/tag_operations/uhf_write_operation.h"

namespace tagbench {
namespace {

const QStringList kUhfTabs{"Read", "Write", "PWD", "Lock", "Kill"};

class TagOperationScreensTest : public ::testing::Test {
protected:
    ~TagOperationScreensTest() override { qDeleteAll(screens); }

    QStringList tabsFor(const ReaderSettings* settings, const InventoryResult* row) {
        qDeleteAll(screens);
        screens = tagOperationScreens(registry, settings, row, activity);
        QStringList tabs;
        for (const TagOperationDisplay* screen : screens) {
            tabs << screen->tab();
        }
        return tabs;
    }

    template <typename T>
    T* screenAt(int index) const {
        return dynamic_cast<T*>(screens.value(index));
    }

    ServiceRegistry registry;
    const std::shared_ptr<TagOperationActivity> activity = std::make_shared<TagOperationActivity>();
    QList<TagOperationDisplay*> screens;
};

TEST_F(TagOperationScreensTest, UhfReaderOffersTheSameFiveScreensForEveryTag) {
    const UhfAtReaderSettings settings;
    const UhfInventoryResult uhfRow(UhfTag{QStringLiteral("3034AA"), {}, 0}, 1);
    const HfInventoryResult hfRow(HfTag{QStringLiteral("E004"), TagType::ISO15});
    EXPECT_EQ(tabsFor(&settings, &uhfRow), kUhfTabs);
    EXPECT_EQ(tabsFor(&settings, &hfRow), kUhfTabs);
    EXPECT_EQ(tabsFor(&settings, nullptr), kUhfTabs);

    // The memory screens offer the banks of the reader's settings.
    tabsFor(&settings, &uhfRow);
    const auto bankTexts = [](const MembankComboBox* box) {
        QStringList texts;
        for (int i = 0; box && i < box->count(); ++i) {
            texts << box->itemText(i);
        }
        return texts;
    };
    EXPECT_EQ(bankTexts(screenAt<UhfReadOperation>(0)->membankBox()),
              (QStringList{"EPC", "TID", "User"}));
    EXPECT_EQ(bankTexts(screenAt<UhfWriteOperation>(1)->membankBox()),
              (QStringList{"EPC", "User"}));
    EXPECT_EQ(bankTexts(screenAt<UhfLockOperation>(3)->membankBox()),
              (QStringList{"EPC", "User", "Lock Pwd", "Kill Pwd"}));
}

TEST_F(TagOperationScreensTest, UhfReaderWithoutBanksStillOffersItsScreens) {
    const UhfAsciiReaderSettings settings(QList<int>{0, 1}, QStringList{"ETSI"});
    EXPECT_EQ(tabsFor(&settings, nullptr), kUhfTabs);
    EXPECT_EQ(screenAt<UhfReadOperation>(0)->membankBox(), nullptr);
    EXPECT_FALSE(screenAt<UhfLockOperation>(3)->lockButton()->isEnabled());
}

TEST_F(TagOperationScreensTest, HfTagTypeDecidesTheScreens) {
    const HfAtReaderSettings settings;
    struct Case {
        TagType type;
        QStringList tabs;
    };
    const Case cases[] = {
        {TagType::ISO15, {"Read", "Write", "AFI", "DSFID", "REQ"}},
        {TagType::NTAG_213, {"Read", "Write", "PWD", "Config", "Lock", "REQ"}},
        // Ultralight C belongs to the NTAG family, the other Ultralights do not.
        {TagType::MF_UL_C, {"Read", "Write", "PWD", "Config", "Lock", "REQ"}},
        {TagType::MF_UL_EV1, {"Read", "Write", "REQ"}},
        {TagType::MFC_1k, {"Read", "Write", "Values", "Keys", "REQ"}},
        {TagType::MFC, {"Read", "Write", "Values", "Keys", "REQ"}},
        {TagType::MF_MINI, {"Read", "Write", "REQ"}},
        {TagType::MF_DESFIRE_EV2, {"Read", "Write", "REQ"}},
        {TagType::unknown, {"Read", "Write", "REQ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.type).toStdString());
        const HfInventoryResult row(HfTag{QStringLiteral("04A1B2C3D4E5F6"), c.type});
        EXPECT_EQ(tabsFor(&settings, &row), c.tabs);

        // The block screens get the extras of the tag's family only.
        auto* read = screenAt<HfReadOperation>(0);
        auto* write = screenAt<HfWriteOperation>(1);
        ASSERT_TRUE(read && write);
        EXPECT_EQ(read->authFields() != nullptr, isMfc(c.type));
        EXPECT_EQ(write->authFields() != nullptr, isMfc(c.type));
        EXPECT_EQ(read->readCounterButton() != nullptr, isNtag(c.type));
        EXPECT_EQ(write->optionsFlagSwitch() != nullptr, c.type == TagType::ISO15);
    }
}

TEST_F(TagOperationScreensTest, NoSettingsOrNoHfRowOffersLittle) {
    EXPECT_EQ(tabsFor(nullptr, nullptr), QStringList());
    const HfAtReaderSettings settings;
    // Without an HF row there is no tag type to add screens for.
    EXPECT_EQ(tabsFor(&settings, nullptr), (QStringList{"Read", "Write"}));
}

TEST(TagOperationsDialog, ShowsOneBoldTabPerScreenAndStartsOnTheFirst) {
    ServiceRegistry registry;
    const HfAtReaderSettings settings;
    const HfInventoryResult row(HfTag{QStringLiteral("E004"), TagType::ISO15});
    const QList<TagOperationDisplay*> screens =
        tagOperationScreens(registry, &settings, &row, std::make_shared<TagOperationActivity>());
    TagOperationsDialog dialog(screens);
    QTabBar* tabs = dialog.tabBar();
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->tabText(4), QStringLiteral("REQ"));
    EXPECT_TRUE(tabs->font().bold());
    EXPECT_EQ(tabs->currentIndex(), 0);
    ASSERT_EQ(dialog.pages()->count(), 5);
    EXPECT_EQ(dialog.pages()->shownIndex(), 0);
    // Each screen sits in its own vertical scroll view, in tab order.
    for (int i = 0; i < screens.size(); ++i) {
        auto* view = qobject_cast<QScrollArea*>(dialog.pages()->page(i));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->widget(), screens[i]);
        EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    EXPECT_EQ(dialog.width(), TagOperationsDialog::kWidth);
}

TEST(TagOperationsDialog, HeightFollowsTheScreen) {
    struct Case {
        int screenHeight;
        int minimum;
        int maximum;
    };
    for (const Case& c :
         {Case{1080, 350, 1016}, Case{700, 350, 636}, Case{600, 300, 536}, Case{400, 200, 336}}) {
        SCOPED_TRACE(c.screenHeight);
        TagOperationsDialog dialog({});
        dialog.fitToScreenHeight(c.screenHeight);
        EXPECT_EQ(dialog.minimumHeight(), c.minimum);
        EXPECT_EQ(dialog.maximumHeight(), c.maximum);
        EXPECT_EQ(dialog.minimumWidth(), 400);
        EXPECT_EQ(dialog.maximumWidth(), 400);
    }
}

}  // namespace
}  // namespace tagbench
