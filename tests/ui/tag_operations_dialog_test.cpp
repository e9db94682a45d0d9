// Which screens the tag operations dialog offers for each kind of reader and tag, how they are
// bound, and the dialog's own frame: tabs, first page, height limits.

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <memory>
#include <optional>

#include "reader/settings/hf_at_reader_settings.h"
#include "reader/settings/uhf_ascii_reader_settings.h"
#include "reader/settings/uhf_at_reader_settings.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/config/reader_offer.h"
#include "services/service_registry.h"
#include "services/tag_operations/tag_operation_activity.h"
#include "ui/config/validated_text_field.h"
#include "ui/controls/custom_tab_bar_view.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/tag_operations/hf_read_operation.h"
#include "ui/tag_operations/hf_write_operation.h"
#include "ui/tag_operations/membank_combo_box.h"
#include "ui/tag_operations/result_view.h"
#include "ui/tag_operations/tag_operation_screens.h"
#include "ui/tag_operations/tag_operations_dialog.h"
#include "ui/tag_operations/uhf_lock_operation.h"
#include "ui/tag_operations/uhf_password_operations.h"
#include "ui/tag_operations/uhf_read_operation.h"
#include "ui/tag_operations/uhf_write_operation.h"
#include "ui/tag_operations_test_support.h"
#include "ui/widgets/memory_grid_view.h"

namespace tagbench {
namespace {

// Checks the screen list on its own first: the fixture turns reader settings and a tag row into an
// offer, asks for the screens and compares their tab names and special widgets. The dialog tests
// then put screens into a real dialog and drive it with keys, replacing the reader with lambdas
// that record their calls. One activity object links a running operation to the dialog, which
// disables its screens while a hold on it exists. Tests that depend on keyboard focus or on a page
// having slid in wait for that state first, since keys go to whichever widget has the focus at
// that moment.
const QStringList kUhfTabs{"Read", "Write", "Encode", "PWD", "Lock", "Kill"};

class TagOperationScreensTest : public ::testing::Test {
protected:
    // The fixture owns the screens. This body runs before the members are destroyed, so the
    // screens go while the registry and the activity they were built with are still alive.
    ~TagOperationScreensTest() override { qDeleteAll(screens); }

    // Builds the screens for a reader and row and returns their tab names in order. Each call
    // deletes the screens of the call before, so a pointer obtained from screenAt is good only
    // until the next call. qDeleteAll leaves the dead pointers in the list until the assignment
    // below replaces them; nothing may read the list in between.
    QStringList tabsFor(const reader::ReaderSettings* settings, const rfid::InventoryResult* row) {
        qDeleteAll(screens);
        // Null settings stand for no reader and end up as a null offer. The offer is a local, so
        // the pointer passed on is good only during this call.
        const std::optional<services::ReaderOffer> offer =
            settings ? std::optional(services::offerOf(*settings)) : std::nullopt;
        screens = ui::tagOperationScreens(registry, offer ? &*offer : nullptr, row, activity);
        QStringList tabs;
        for (const ui::TagOperationDisplay* screen : screens) {
            tabs << screen->tab();
        }
        return tabs;
    }

    template <typename T>
    T* screenAt(int index) const {
        // An index past the end yields nullptr from value(), and a screen of another type yields
        // nullptr from the cast, so a caller that is not sure of the layout has to check before
        // using the result.
        return dynamic_cast<T*>(screens.value(index));
    }

    services::ServiceRegistry registry;
    const std::shared_ptr<services::TagOperationActivity> activity =
        std::make_shared<services::TagOperationActivity>();
    QList<ui::TagOperationDisplay*> screens;
};

// The row varies from UHF to HF to none while the settings stay the same, which shows that for
// this reader the row has no say in the tabs.
TEST_F(TagOperationScreensTest, UhfReaderOffersTheSameFiveScreensForEveryTag) {
    const reader::UhfAtReaderSettings settings;
    const rfid::UhfInventoryResult uhfRow(rfid::UhfTag{QStringLiteral("3034AA"), {}, 0}, 1);
    const rfid::HfInventoryResult hfRow(rfid::HfTag{QStringLiteral("E004"), rfid::TagType::ISO15});
    EXPECT_EQ(tabsFor(&settings, &uhfRow), kUhfTabs);
    EXPECT_EQ(tabsFor(&settings, &hfRow), kUhfTabs);
    EXPECT_EQ(tabsFor(&settings, nullptr), kUhfTabs);

    // The memory screens offer the banks of the reader's settings.
    tabsFor(&settings, &uhfRow);
    // A missing box gives an empty list, so it shows up as a failed comparison with the texts
    // found instead of a crash.
    const auto bankTexts = [](const ui::MembankComboBox* box) {
        QStringList texts;
        for (int i = 0; box && i < box->count(); ++i) {
            texts << box->itemText(i);
        }
        return texts;
    };
    // The indexes 0, 1 and 4 are the places of Read, Write and Lock in kUhfTabs. The lists differ
    // by what can be done with a bank: TID can be read but is not offered for writing or locking,
    // and the two passwords appear for locking only.
    EXPECT_EQ(bankTexts(screenAt<ui::UhfReadOperation>(0)->membankBox()),
              (QStringList{"EPC", "TID", "User"}));
    EXPECT_EQ(bankTexts(screenAt<ui::UhfWriteOperation>(1)->membankBox()),
              (QStringList{"EPC", "User"}));
    EXPECT_EQ(bankTexts(screenAt<ui::UhfLockOperation>(4)->membankBox()),
              (QStringList{"EPC", "User", "Lock Pwd", "Kill Pwd"}));
}

TEST_F(TagOperationScreensTest, UhfReaderWithoutBanksStillOffersItsScreens) {
    const reader::UhfAsciiReaderSettings settings(QList<int>{0, 1}, QStringList{"ETSI"});
    EXPECT_EQ(tabsFor(&settings, nullptr), kUhfTabs);
    // Without banks the read screen has no box at all, not an empty one, so code using
    // membankBox() must expect nullptr. The lock screen keeps its button but disables it.
    EXPECT_EQ(screenAt<ui::UhfReadOperation>(0)->membankBox(), nullptr);
    EXPECT_FALSE(screenAt<ui::UhfLockOperation>(4)->lockButton()->isEnabled());
}

TEST_F(TagOperationScreensTest, HfTagTypeDecidesTheScreens) {
    const reader::HfAtReaderSettings settings;
    struct Case {
        rfid::TagType type;
        QStringList tabs;
    };
    const Case cases[] = {
        // Tags of a known memory layout end in "Dump / Restore", NFC Forum Type 2 and Type 5
        // tags in "NDEF" before it.
        {rfid::TagType::ISO15, {"Read", "Write", "AFI", "DSFID", "REQ", "NDEF", "Dump / Restore"}},
        {rfid::TagType::NTAG_213,
         {"Read", "Write", "PWD", "Config", "Lock", "REQ", "NDEF", "Dump / Restore"}},
        // Ultralight C belongs to the NTAG family, the other Ultralights do not.
        {rfid::TagType::MF_UL_C,
         {"Read", "Write", "PWD", "Config", "Lock", "REQ", "NDEF", "Dump / Restore"}},
        {rfid::TagType::MF_UL_EV1, {"Read", "Write", "REQ", "NDEF", "Dump / Restore"}},
        {rfid::TagType::MFC_1k, {"Read", "Write", "Values", "Keys", "REQ", "Dump / Restore"}},
        {rfid::TagType::MFC, {"Read", "Write", "Values", "Keys", "REQ", "Dump / Restore"}},
        {rfid::TagType::MF_MINI, {"Read", "Write", "REQ", "Dump / Restore"}},
        {rfid::TagType::MF_DESFIRE_EV2, {"Read", "Write", "REQ"}},
        {rfid::TagType::unknown, {"Read", "Write", "REQ"}},
    };
    // One settings object serves all cases, so the tag type is the only thing that changes. The
    // screens of one pass are deleted by tabsFor in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(rfid::enumName(c.type).toStdString());
        const rfid::HfInventoryResult row(rfid::HfTag{QStringLiteral("04A1B2C3D4E5F6"), c.type});
        EXPECT_EQ(tabsFor(&settings, &row), c.tabs);

        // The block screens get the extras of the tag's family only.
        auto* read = screenAt<ui::HfReadOperation>(0);
        auto* write = screenAt<ui::HfWriteOperation>(1);
        // The checks below dereference both pointers, so a wrong screen type has to end the test
        // here.
        ASSERT_TRUE(read && write);
        // Comparing presence with the family in both directions catches an extra that is missing
        // as well as one that appears for the wrong tag. For ISO15, for example, the options flag
        // switch must exist, while for MFC_1k it must be null.
        EXPECT_EQ(read->authFields() != nullptr, rfid::isMfc(c.type));
        EXPECT_EQ(write->authFields() != nullptr, rfid::isMfc(c.type));
        EXPECT_EQ(read->readCounterButton() != nullptr, rfid::isNtag(c.type));
        EXPECT_EQ(write->optionsFlagSwitch() != nullptr, c.type == rfid::TagType::ISO15);
    }
}

TEST_F(TagOperationScreensTest, NoSettingsOrNoHfRowOffersLittle) {
    // No reader means no screens, whatever else is known; with a reader but no row, the two block
    // screens remain.
    EXPECT_EQ(tabsFor(nullptr, nullptr), QStringList());
    const reader::HfAtReaderSettings settings;
    // Without an HF row there is no tag type to add screens for.
    EXPECT_EQ(tabsFor(&settings, nullptr), (QStringList{"Read", "Write"}));
}

TEST(TagOperationsDialog, ShowsOneBoldTabPerScreenAndStartsOnTheFirst) {
    services::ServiceRegistry registry;
    const services::ReaderOffer offer = services::offerOf(reader::HfAtReaderSettings());
    const rfid::HfInventoryResult row(rfid::HfTag{QStringLiteral("E004"), rfid::TagType::ISO15});
    const QList<ui::TagOperationDisplay*> screens = ui::tagOperationScreens(
        registry, &offer, &row, std::make_shared<services::TagOperationActivity>());
    // Declared after the registry, so the dialog is destroyed first. The screens become the
    // widgets of scroll areas, which own what is set on them, so the test does not delete them
    // itself.
    ui::TagOperationsDialog dialog(screens);
    QTabBar* tabs = dialog.tabBar();
    // ISO15 gives Read, Write, AFI, DSFID, REQ, NDEF and Dump / Restore: seven tabs, with REQ at
    // index 4 and Dump / Restore at index 6.
    ASSERT_EQ(tabs->count(), 7);
    EXPECT_EQ(tabs->tabText(4), QStringLiteral("REQ"));
    EXPECT_EQ(tabs->tabText(6), QStringLiteral("Dump / Restore"));
    EXPECT_TRUE(tabs->font().bold());
    EXPECT_EQ(tabs->currentIndex(), 0);
    ASSERT_EQ(dialog.pages()->count(), 7);
    EXPECT_EQ(dialog.pages()->shownIndex(), 0);
    // Each screen sits in its own vertical scroll view, in tab order.
    for (int i = 0; i < screens.size(); ++i) {
        auto* view = qobject_cast<QScrollArea*>(dialog.pages()->page(i));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->widget(), screens[i]);
        EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    // The read screen's memory grid, 16 bytes a row, widens the dialog until it fits.
    auto* read = qobject_cast<ui::HfReadOperation*>(screens.first());
    ASSERT_NE(read, nullptr);
    const int gridWidth = read->memoryGrid()->contentWidth();
    // Makes sure the grid plus 10 pixels on each side really exceeds the default width; otherwise
    // the width checks below would pass without any widening.
    EXPECT_GT(gridWidth + 2 * 10, ui::TagOperationsDialog::kWidth);
    EXPECT_EQ(dialog.width(), ui::TagOperationsDialog::widthFor(screens));
    EXPECT_GE(dialog.width(), gridWidth + 2 * 10);
    EXPECT_EQ(ui::TagOperationsDialog::widthFor({}), ui::TagOperationsDialog::kWidth);
}

// The maximum is the screen height less 64, and the minimum is half the screen height but at most
// 350. For 1080 that gives 1016 and 350, because half would be 540; for 600 it gives 536 and 300.
// At 700 the half is exactly 350.
TEST(TagOperationsDialog, HeightFollowsTheScreen) {
    struct Case {
        int screenHeight;
        int minimum;
        int maximum;
    };
    for (const Case& c :
         {Case{1080, 350, 1016}, Case{700, 350, 636}, Case{600, 300, 536}, Case{400, 200, 336}}) {
        SCOPED_TRACE(c.screenHeight);
        ui::TagOperationsDialog dialog({});
        dialog.fitToScreenHeight(c.screenHeight);
        EXPECT_EQ(dialog.minimumHeight(), c.minimum);
        EXPECT_EQ(dialog.maximumHeight(), c.maximum);
        // Equal minimum and maximum fix the width, which does not depend on the screen height.
        EXPECT_EQ(dialog.minimumWidth(), 400);
        EXPECT_EQ(dialog.maximumWidth(), 400);
    }
}

// A press while an operation still waits for the reader must not send a second command: every
// screen is disabled until the operation ends, and the keyboard focus comes back afterwards.
TEST(TagOperationsDialog, ScreensWaitWhileAnOperationRuns) {
    const auto activity = std::make_shared<services::TagOperationActivity>();
    // Declared before the dialog so that it outlives the screens whose read operation waits on it.
    test::Gate gate;
    int reads = 0;
    ui::UhfReadOperation::Operations gated;
    // Counted by the activity as the dialog's services are.
    gated.readUhfTag = [&](rfid::Membank, int, int) -> QCoro::Task<QStringList> {
        ++reads;
        // The hold is taken while the arguments are evaluated, so the activity is busy before this
        // call returns. The inner lambda is a coroutine and its closure is gone once this
        // statement ends; it therefore captures nothing and receives the gate as a parameter,
        // whose reference is kept in the coroutine's frame.
        return services::heldWhileRunning(activity->hold(),
                                          [](test::Gate& g) -> QCoro::Task<QStringList> {
                                              co_await g.passage();
                                              co_return QStringList{QStringLiteral("3034")};
                                          }(gate));
    };
    auto* first = new ui::UhfReadOperation(gated, {rfid::Membank::epc});
    auto* second =
        new ui::UhfReadOperation(ui::UhfReadOperation::Operations{}, {rfid::Membank::epc});
    // Disabled by its screen: stays so after the operation.
    second->lengthField()->setEnabled(false);
    ui::TagOperationsDialog dialog(QList<ui::TagOperationDisplay*>{first, second});
    // Has to come before the key press: this is what makes the dialog disable its screens when a
    // hold is taken.
    dialog.followActivity(activity);
    dialog.show();
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // focus checks below rely on it.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    first->readButton()->setFocus();
    QTest::keyClick(first->readButton(), Qt::Key_Space);
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    EXPECT_TRUE(dialog.tabBar()->isEnabled());
    // A disabled button cannot keep the focus, so it moves to the tab bar, which stays enabled.
    EXPECT_EQ(QApplication::focusWidget(), dialog.tabBar());
    // A second press reaches nothing.
    QTest::keyClick(first->readButton(), Qt::Key_Space);
    // Return on the tab bar is the other way to start the front screen's action, so it is tried as
    // well as the button itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(reads, 1);

    gate.open();
    ASSERT_TRUE(test::eventually([&] { return first->isEnabled(); }, 2000));
    EXPECT_TRUE(second->isEnabled());
    // Qt remembers that a child was disabled explicitly, so enabling the screen around it does not
    // enable the field.
    EXPECT_FALSE(second->lengthField()->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), first->readButton())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing");
    EXPECT_EQ(first->result()->text(), QStringLiteral("3034"));

    // The dialog may go before the activity does.
    std::optional<services::TagOperationActivity::Hold> late;
    {
        ui::TagOperationsDialog gone({});
        gone.followActivity(activity);
    }
    // The activity announces a new hold and its release after one of its followers has been
    // destroyed. The optional lets the test end the hold at a chosen point, after which nothing
    // may be left counted.
    late = activity->hold();
    late.reset();
    EXPECT_FALSE(activity->busy());
}

// Every screen of the dialog has its own default button, and all pages are shown side by side
// for the sliding animation: Enter must press the one of the screen the operator works in.
TEST(TagOperationsDialog, EnterPressesTheMainActionOfTheScreenInFront) {
    QStringList calls;
    ui::UhfReadOperation::Operations reads;
    // Answers at once, and this dialog follows no activity, so the screens stay enabled from one
    // key press to the next.
    reads.readUhfTag = [&calls](rfid::Membank, int start, int length) {
        calls << QStringLiteral("read %1 %2").arg(start).arg(length);
        return test::ready(QStringList{});
    };
    ui::UhfWriteOperation::Operations writes;
    writes.writeUhfTagData = [&calls](std::optional<rfid::Membank>, int start, QString data) {
        calls << QStringLiteral("write %1 %2").arg(start).arg(data);
        return test::ready();
    };
    ui::UhfLockOperation::Operations locks;
    locks.lockTagMemory = [&calls](rfid::Membank, QString) {
        calls << QStringLiteral("lock");
        return test::ready();
    };
    auto* read = new ui::UhfReadOperation(reads, {rfid::Membank::epc});
    auto* write = new ui::UhfWriteOperation(writes, {rfid::Membank::epc});
    auto* lock = new ui::UhfLockOperation(locks, {rfid::Membank::epc});
    auto* dialog = new ui::TagOperationsDialog(QList<ui::TagOperationDisplay*>{read, write, lock});
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The task ends when the dialog closes; it is kept so that the test can wait for it after
    // rejecting the dialog.
    auto closed = ui::showScaffoldDialog(&window, dialog);
    ASSERT_TRUE(test::eventually([&] { return dialog->isVisible(); }, 2000));

    // Keys go where the focus is, as the operator's would.
    const auto typeAndEnter = [](ui::ValidatedTextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        test::type(field, text);
        // Sent to the focused widget instead of the field, so the test also fails if typing has
        // moved the focus elsewhere.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    typeAndEnter(read->lengthField(), QStringLiteral("4"));
    EXPECT_EQ(calls, QStringList{"read 0 4"});

    // Once a page has slid in, alone.
    const auto shownAlone = [dialog](int index) {
        // While pages slide, more than one is visible. Waiting until the wanted page is the only
        // one keeps the next keys from arriving in the middle of the animation.
        return test::eventually(
            [&] {
                return dialog->pages()->visiblePages() ==
                       QList<QWidget*>{dialog->pages()->page(index)};
            },
            2000);
    };
    dialog->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(shownAlone(1));
    typeAndEnter(write->dataField(), QStringLiteral("ABCD"));
    // From the tab bar, the screen in front.
    dialog->tabBar()->setFocus();
    QTest::keyClick(dialog->tabBar(), Qt::Key_Return);
    // The two equal writes come from two presses of Return: one in the data field, one on the tab
    // bar.
    EXPECT_EQ(calls, (QStringList{"read 0 4", "write 0 ABCD", "write 0 ABCD"}));

    // A lock is never pressed by Enter.
    dialog->tabBar()->setCurrentIndex(2);
    ASSERT_TRUE(shownAlone(2));
    typeAndEnter(lock->passwordField(), QStringLiteral("00000000"));
    // Still the one read and two writes from before: Return in the password field neither locked
    // anything nor opened a question.
    EXPECT_EQ(calls.size(), 3);
    EXPECT_EQ(test::openQuestion(*lock), nullptr);

    ui::ScaffoldDialog::of(dialog)->reject();
    QCoro::waitFor(closed);
}

// Tab follows the screen from top to bottom, although the screen creates its buttons after all
// its fields.
TEST(TagOperationsDialog, TabGoesDownTheScreenInFront) {
    const auto change = [](QString, QString) { return test::ready(); };
    auto* passwords = new ui::UhfPasswordOperations({change, change});
    auto* dialog = new ui::TagOperationsDialog(QList<ui::TagOperationDisplay*>{passwords});
    QWidget window;
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto closed = ui::showScaffoldDialog(&window, dialog);
    ASSERT_TRUE(test::eventually([&] { return dialog->isVisible(); }, 2000));
    // The walk starts from the current password field, so the focus must have settled there before
    // the first Tab; that is also why the field is missing from the expected list.
    ASSERT_TRUE(test::eventually(
        [&] {
            return QApplication::focusWidget() == passwords->currentPasswordField()->lineEdit();
        },
        2000));

    const QList<QWidget*> expected{passwords->newAccessPasswordField()->lineEdit(),
                                   passwords->repeatAccessPasswordField()->lineEdit(),
                                   passwords->changeAccessButton(),
                                   passwords->newKillPasswordField()->lineEdit(),
                                   passwords->repeatKillPasswordField()->lineEdit(),
                                   passwords->changeKillButton()};
    QList<QWidget*> visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Each Tab goes to the widget the previous one reached, so a single wrong step shifts the
        // rest of the visited list and the comparison shows where the order broke.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    EXPECT_EQ(visited, expected);

    ui::ScaffoldDialog::of(dialog)->reject();
    QCoro::waitFor(closed);
}

}  // namespace
}  // namespace tagbench
