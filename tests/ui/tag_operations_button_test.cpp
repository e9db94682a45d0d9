// The "Tag Operations" button end to end: the registry's services against a simulated reader over
// TCP on the loopback interface. When the button may be pressed, which screens the dialog shows
// for the tag, the HF mode while the dialog is open and afterwards, and the cleared selection.

#include <gtest/gtest.h>
#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <memory>
#include <optional>

#include "integration/services_sim_fixture.h"
#include "rfid/hf_inventory_result.h"
#include "services/config/reader_config_notifier.h"
#include "support/qstring_printer.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/tag_operations/hf_read_operation.h"
#include "ui/tag_operations/tag_operation_popup_button.h"
#include "ui/tag_operations/tag_operations_dialog.h"

namespace tagbench {
namespace {

// What the operator saw while the dialog was open.
struct Session {
    QStringList tabs;
    std::optional<rfid::HfReaderMode> modeWhileOpen;
    bool buttonEnabledWhileOpen = true;
};

class TagOperationPopupButtonTest : public test::ServicesSimTest {
protected:
    void TearDown() override {
        window.reset();
        ServicesSimTest::TearDown();
    }

    void makeButton() {
        // The dialog covers the button's window; give it the main window's size.
        window = std::make_unique<QWidget>();
        window->resize(1050, 650);
        button = new ui::TagOperationPopupButton(registry, window.get());
        button->move(10, 10);
        window->show();
    }

    std::optional<rfid::HfReaderMode> mode() {
        return registry.readerConfigProvider()->hfReaderMode();
    }

    std::shared_ptr<rfid::HfInventoryResult> hfRow(int index) {
        return std::dynamic_pointer_cast<rfid::HfInventoryResult>(
            inventory().results().value(index));
    }

    enum class Close { whenScreensAreIdle, atOnce };

    // Presses the button for the row, looks at the dialog, closes it with a click beside it and
    // waits until the sequence has ended.
    Session press(const rfid::InventoryResultPtr& row, Close close = Close::whenScreensAreIdle) {
        Session session;
        inventory().selectData(row);
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        ui::ScaffoldDialog* scaffold = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (scaffold = ui::ScaffoldDialog::shownOver(window.get())) != nullptr; }));
        if (!scaffold) {
            return session;
        }
        auto* dialog = qobject_cast<ui::TagOperationsDialog*>(scaffold->content());
        EXPECT_NE(dialog, nullptr);
        for (int i = 0; dialog && i < dialog->tabBar()->count(); ++i) {
            session.tabs << dialog->tabBar()->tabText(i);
        }
        // The NTAG read screen queries the tag as soon as it is shown.
        auto* read =
            dialog ? qobject_cast<ui::HfReadOperation*>(dialog->screens().value(0)) : nullptr;
        if (read && read->readCounterButton()) {
            if (close == Close::whenScreensAreIdle) {
                EXPECT_TRUE(
                    QTest::qWaitFor([read] { return read->isCounterConfigurationLoaded(); }));
            } else {
                EXPECT_FALSE(read->isCounterConfigurationLoaded());
            }
        }
        session.modeWhileOpen = mode();
        session.buttonEnabledWhileOpen = button->isEnabled();
        // A tap outside the dialog's card closes it.
        QTest::mouseClick(scaffold, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_TRUE(QTest::qWaitFor([&] { return inventory().selectedResult() == nullptr; }));
        EXPECT_EQ(ui::ScaffoldDialog::shownOver(window.get()), nullptr);
        return session;
    }

    std::unique_ptr<QWidget> window;
    ui::TagOperationPopupButton* button = nullptr;
};

TEST_F(TagOperationPopupButtonTest, EnabledOnlyWithReaderConnectionAndSelectedRow) {
    makeButton();
    EXPECT_EQ(button->text(), QStringLiteral("Tag Operations"));
    // Disconnected, no reader: a selected row alone is not enough.
    inventory().selectData(
        std::make_shared<rfid::HfInventoryResult>(rfid::HfTag{QStringLiteral("E004")}));
    EXPECT_FALSE(button->isEnabled());
    inventory().selectData(nullptr);

    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC", "--tags", "3"}));
    QCoro::waitFor(inventory().inventory());
    ASSERT_EQ(inventory().results().size(), 3);
    EXPECT_FALSE(button->isEnabled());
    inventory().selectData(inventory().results().first());
    EXPECT_TRUE(button->isEnabled());
    // A new batch clears the selection, and with it the button.
    QCoro::waitFor(inventory().inventory());
    EXPECT_FALSE(button->isEnabled());

    inventory().selectData(inventory().results().first());
    ASSERT_TRUE(button->isEnabled());
    QCoro::waitFor(connector().disconnect());
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(TagOperationPopupButtonTest, UhfReaderOffersFiveScreensWhateverTheTag) {
    makeButton();
    ASSERT_TRUE(connectTo({"--model", "KESTREL_LR", "--tags", "2"}));
    QCoro::waitFor(inventory().inventory());
    ASSERT_FALSE(inventory().results().isEmpty());
    const Session session = press(inventory().results().first());
    EXPECT_EQ(session.tabs, (QStringList{"Read", "Write", "Encode", "PWD", "Lock", "Kill"}));
    EXPECT_FALSE(session.buttonEnabledWhileOpen);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(takeMessages(), QStringList());
}

TEST_F(TagOperationPopupButtonTest, HfTagIsDetectedAndServedInItsModeWhichIsRestoredAfterwards) {
    makeButton();
    // The field holds ISO15, MFC_1k, NTAG_213, MF_UL_EV1, ISO15 in this order.
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC", "--tags", "5"}));
    QCoro::waitFor(inventory().inventory());
    ASSERT_EQ(inventory().results().size(), 5);
    ASSERT_EQ(mode(), rfid::HfReaderMode::auto_);

    // A row whose type is not known yet (as after an inventory before any detection): the
    // press learns the type first and follows it.
    const std::shared_ptr<rfid::HfInventoryResult> ntag = hfRow(2);
    ntag->tag.tagType = rfid::TagType::unknown;
    Session session = press(ntag);
    EXPECT_EQ(ntag->tag.tagType, rfid::TagType::NTAG_213);
    EXPECT_EQ(session.tabs, (QStringList{"Read", "Write", "PWD", "Config", "Lock", "REQ", "NDEF",
                                         "Dump / Restore"}));
    EXPECT_EQ(session.modeWhileOpen, rfid::HfReaderMode::iso14a);
    EXPECT_EQ(mode(), rfid::HfReaderMode::auto_);
    EXPECT_FALSE(button->isEnabled());

    session = press(hfRow(0));
    EXPECT_EQ(session.tabs,
              (QStringList{"Read", "Write", "AFI", "DSFID", "REQ", "NDEF", "Dump / Restore"}));
    EXPECT_EQ(session.modeWhileOpen, rfid::HfReaderMode::iso15);
    EXPECT_EQ(mode(), rfid::HfReaderMode::auto_);

    session = press(hfRow(1));
    EXPECT_EQ(session.tabs,
              (QStringList{"Read", "Write", "Values", "Keys", "REQ", "Dump / Restore"}));
    EXPECT_EQ(session.modeWhileOpen, rfid::HfReaderMode::iso14a);
    EXPECT_EQ(mode(), rfid::HfReaderMode::auto_);
    EXPECT_EQ(takeMessages(), QStringList());
}

TEST_F(TagOperationPopupButtonTest, ModeTheTagNeedsIsKeptAndAnotherIsRestored) {
    makeButton();
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC", "--tags", "5"}));
    QCoro::waitFor(inventory().inventory());
    QCoro::waitFor(inventory().detectHFTagTypes());
    const std::shared_ptr<rfid::HfInventoryResult> iso15 = hfRow(0);
    const std::shared_ptr<rfid::HfInventoryResult> ntag = hfRow(2);
    QCoro::waitFor(registry.readerConfigProvider()->setHfReaderMode(rfid::HfReaderMode::iso15));
    ASSERT_EQ(mode(), rfid::HfReaderMode::iso15);

    Session session = press(iso15);
    EXPECT_EQ(session.modeWhileOpen, rfid::HfReaderMode::iso15);
    EXPECT_EQ(mode(), rfid::HfReaderMode::iso15);

    session = press(ntag);
    EXPECT_EQ(session.tabs, (QStringList{"Read", "Write", "PWD", "Config", "Lock", "REQ", "NDEF",
                                         "Dump / Restore"}));
    EXPECT_EQ(session.modeWhileOpen, rfid::HfReaderMode::iso14a);
    EXPECT_EQ(mode(), rfid::HfReaderMode::iso15);
    EXPECT_EQ(takeMessages(), QStringList());
}

TEST_F(TagOperationPopupButtonTest, ClosedWhileAScreenStillQueriesTheTagRestoresAfterTheQuery) {
    makeButton();
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC", "--tags", "5"}));
    QCoro::waitFor(inventory().inventory());
    QCoro::waitFor(inventory().detectHFTagTypes());
    QCoro::waitFor(registry.readerConfigProvider()->setHfReaderMode(rfid::HfReaderMode::iso15));
    ASSERT_EQ(mode(), rfid::HfReaderMode::iso15);

    // Closed in the turn the dialog appeared, with the counter query on its way: the
    // deselection and the mode switch wait for its answer instead of being refused.
    const Session session = press(hfRow(2), Close::atOnce);
    EXPECT_EQ(session.modeWhileOpen, rfid::HfReaderMode::iso14a);
    EXPECT_EQ(mode(), rfid::HfReaderMode::iso15);
    EXPECT_EQ(takeMessages(), QStringList());
    // The reader is really back in its mode and serves the next session.
    const Session next = press(hfRow(0));
    EXPECT_EQ(next.modeWhileOpen, rfid::HfReaderMode::iso15);
    EXPECT_EQ(takeMessages(), QStringList());
}

TEST_F(TagOperationPopupButtonTest, TagTheDetectionDoesNotKnowGetsTheGeneralScreens) {
    makeButton();
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC", "--tags", "2"}));
    const auto stranger =
        std::make_shared<rfid::HfInventoryResult>(rfid::HfTag{QStringLiteral("04FFFFFFFFFFFF")});
    const Session session = press(stranger);
    EXPECT_EQ(stranger->tag.tagType, rfid::TagType::unknown);
    EXPECT_EQ(session.tabs, (QStringList{"Read", "Write", "REQ"}));
    EXPECT_EQ(session.modeWhileOpen, rfid::HfReaderMode::iso14a);
    EXPECT_EQ(mode(), rfid::HfReaderMode::auto_);
    // The failed selection is reported and does not stop the sequence.
    EXPECT_EQ(takeMessages(),
              QStringList{QStringLiteral("error: Failed to selected tag 04FFFFFFFFFFFF")});
}

// The window closes while the press still waits for the reader to detect the tag: the preparation
// ends on its own, shows no screens and puts the reader's mode back (AddressSanitizer reports a
// button used after it was gone).
TEST_F(TagOperationPopupButtonTest, ButtonGoneWhileTheTagIsDetectedShowsNothing) {
    makeButton();
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC", "--tags", "5"}));
    QCoro::waitFor(inventory().inventory());
    ASSERT_EQ(inventory().results().size(), 5);
    const std::shared_ptr<rfid::HfInventoryResult> ntag = hfRow(2);
    ntag->tag.tagType = rfid::TagType::unknown;
    inventory().selectData(ntag);
    QTest::mouseClick(button, Qt::LeftButton);
    window.reset();
    button = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return inventory().selectedResult() == nullptr; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mode() == rfid::HfReaderMode::auto_; }));
    EXPECT_EQ(takeMessages(), QStringList());
}

}  // namespace
}  // namespace tagbench
