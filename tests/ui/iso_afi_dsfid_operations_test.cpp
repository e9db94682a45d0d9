// The ISO 15693 AFI and DSFID screens with recording operations: validation of the value, the
// write with the option flag, and the confirmed permanent lock.
#include <gtest/gtest.h>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "ui/config/validated_text_field.h"
#include "ui/controls/labeled_switch.h"
#include "ui/tag_operations/iso15_afi_operations.h"
#include "ui/tag_operations/iso15_dsfid_operations.h"

namespace tagbench {
namespace {

// The list is a pointer and the text a value, so the coroutine frame owns its own copy of the
// call. A QCoro task starts running when it is called, so the entry is in the list before this
// returns, and the tests can check it right after a click without waiting.
QCoro::Task<void> record(QStringList* calls, QString call) {
    calls->append(std::move(call));
    co_return;
}

// Both screens behind one face: the name they use and a factory with recording operations
// (or without the lock operation).
struct Screen {
    // Must stay plain letters or digits and differ between screens: it also ends the name of each
    // generated test.
    const char* name;
    // The operations inside the made screen keep the list pointer, so the list has to outlive the
    // screen.
    std::function<std::unique_ptr<ui::Iso15ByteValueOperations>(QStringList* calls, bool withLock)>
        make;
};

const Screen kScreens[] = {
    {"AFI",
     [](QStringList* calls, bool withLock) -> std::unique_ptr<ui::Iso15ByteValueOperations> {
         ui::Iso15AfiOperations::Operations operations;
         // The flag is written as 1 or 0, so value 7 with the flag on is recorded as "writeAfi 7
         // 1".
         operations.writeAfi = [calls](int afi, bool optionFlag) {
             return record(calls,
                           QStringLiteral("writeAfi %1 %2").arg(afi).arg(optionFlag ? 1 : 0));
         };
         // Without the lock, lockAfi stays an empty std::function, and the screen is expected to
         // disable its lock button.
         if (withLock) {
             operations.lockAfi = [calls](bool optionFlag) {
                 return record(calls, QStringLiteral("lockAfi %1").arg(optionFlag ? 1 : 0));
             };
         }
         return std::make_unique<ui::Iso15AfiOperations>(std::move(operations));
     }},
    {"DSFID",
     [](QStringList* calls, bool withLock) -> std::unique_ptr<ui::Iso15ByteValueOperations> {
         ui::Iso15DsfidOperations::Operations operations;
         // Recorded under its own word, so a screen wired to the other value's operation would
         // fail the comparison.
         operations.writeDsfid = [calls](int dsfid, bool optionFlag) {
             return record(calls,
                           QStringLiteral("writeDsfid %1 %2").arg(dsfid).arg(optionFlag ? 1 : 0));
         };
         if (withLock) {
             operations.lockDsfid = [calls](bool optionFlag) {
                 return record(calls, QStringLiteral("lockDsfid %1").arg(optionFlag ? 1 : 0));
             };
         }
         return std::make_unique<ui::Iso15DsfidOperations>(std::move(operations));
     }},
};

class Iso15ByteValueOperationsTest : public testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        name = QString::fromLatin1(GetParam().name);
        screen = GetParam().make(&calls, true);
        screen->show();
    }

    // Turns the shown name into the spelling used in the recorded calls: "DSFID" gives "D" +
    // "sfid", so "write%1" becomes "writeDsfid".
    QString camel() const { return name.left(1) + name.mid(1).toLower(); }

    // Clears first because key clicks add to what is there. The text goes in as key presses, not
    // through setText(), so characters the field refuses are dropped as they would be for an
    // operator.
    void type(const QString& text) {
        screen->valueField()->lineEdit()->clear();
        QTest::keyClicks(screen->valueField()->lineEdit(), text);
    }

    // A click toggles the switch, so it is pressed only when the state differs. That lets a loop
    // ask for a state without knowing what the previous case left.
    void setOptionFlag(bool on) {
        if (screen->optionFlag() != on) {
            QTest::mouseClick(screen->optionFlagSwitch()->switchButton(), Qt::LeftButton);
        }
        ASSERT_EQ(screen->optionFlag(), on);
    }

    // The open question dialog, or nullptr.
    QDialog* question() const {
        // A dialog that was closed can still be a child of the screen, so being visible decides
        // which one is open.
        for (QDialog* dialog : screen->findChildren<QDialog*>("questionDialog")) {
            if (dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }

    QString name;
    // Declared before screen and so destroyed after it: the operations in the screen point to this
    // list.
    QStringList calls;
    std::unique_ptr<ui::Iso15ByteValueOperations> screen;
};

TEST_P(Iso15ByteValueOperationsTest, ShowsItsWordsAndStartsAtZeroWithTheFlagOff) {
    EXPECT_EQ(screen->tab(), name);
    EXPECT_EQ(screen->valueField()->lineEdit()->placeholderText(), "Enter " + name);
    EXPECT_EQ(screen->writeButton()->text(), "Write " + name);
    EXPECT_EQ(screen->lockButton()->text(), "Permanently lock " + name);
    EXPECT_EQ(screen->optionFlagSwitch()->label(), "Options Flag:");
    EXPECT_EQ(screen->value(), 0);
    EXPECT_FALSE(screen->optionFlag());
    EXPECT_TRUE(screen->lockButton()->isEnabled());
    // The caption is looked for among all labels of the screen, and a failure prints every text
    // that was found.
    QStringList labels;
    for (const QLabel* label : screen->findChildren<QLabel*>()) {
        labels << label->text();
    }
    EXPECT_TRUE(labels.contains(name + ":")) << labels.join(" | ").toStdString();

    // The second screen gets its own list, which lives as long as that screen does.
    QStringList none;
    const auto withoutLock = GetParam().make(&none, false);
    EXPECT_FALSE(withoutLock->lockButton()->isEnabled());
}

TEST_P(Iso15ByteValueOperationsTest, WriteValidatesTheValueAndPassesTheOptionFlag) {
    const QString error = name + " must be between 0 and 255";
    struct Case {
        QString typed;
        bool optionFlag;
        QString shown;
        QString expectedCall;  // empty: nothing may be sent
    };
    // 0 and 255 are the limits that must pass and 256 is the first value that must not. An empty
    // field is refused and not sent as 0. The eleven nines do not fit a 32-bit int, so they must
    // be refused and not wrap into the range. In "1x2" the x never enters the field, which leaves
    // a valid 12.
    const Case cases[] = {
        {"7", true, "7", "write%1 7 1"},
        {"0", false, "0", "write%1 0 0"},
        {"255", false, "255", "write%1 255 0"},
        {"1x2", true, "12", "write%1 12 1"},
        {"256", false, "256", ""},
        {"", false, "", ""},
        {"99999999999", false, "99999999999", ""},
    };
    for (const Case& c : cases) {
        // The screen is kept for all cases, so only the list is emptied; each case then sees just
        // its own write.
        calls.clear();
        type(c.typed);
        setOptionFlag(c.optionFlag);
        EXPECT_EQ(screen->valueField()->text(), c.shown) << c.typed.toStdString();
        QTest::mouseClick(screen->writeButton(), Qt::LeftButton);
        if (c.expectedCall.isEmpty()) {
            EXPECT_TRUE(calls.isEmpty()) << c.typed.toStdString();
            EXPECT_EQ(screen->valueField()->errorText(), error) << c.typed.toStdString();
        } else {
            // Comparing the whole list also proves that one press writes once.
            EXPECT_EQ(calls, QStringList{c.expectedCall.arg(camel())}) << c.typed.toStdString();
            EXPECT_EQ(screen->valueField()->errorText(), "") << c.typed.toStdString();
        }
    }
    // Not validated while typing: no message until the next press.
    type("7");
    // The last case left an error. This valid press comes first, so a message after 300 could come
    // only from typing.
    QTest::mouseClick(screen->writeButton(), Qt::LeftButton);
    type("300");
    EXPECT_EQ(screen->valueField()->errorText(), "");
}

TEST_P(Iso15ByteValueOperationsTest, LockAsksFirstAndOnlyTheConfirmButtonLocks) {
    // Switched on so that the confirmed lock has to record a 1, not the value the flag starts
    // with.
    setOptionFlag(true);
    // Cancel, Escape: nothing is sent.
    for (const char* way : {"cancel", "escape"}) {
        QTest::mouseClick(screen->lockButton(), Qt::LeftButton);
        // The click returns while the question is open. A dialog running its own blocking loop
        // would hold the test at the click.
        QDialog* dialog = question();
        ASSERT_TRUE(dialog) << way;
        EXPECT_EQ(dialog->findChild<QLabel*>("questionMessage")->text(),
                  "You are about to lock the tag " + name +
                      " permanently.\nThis action is irreversible!");
        auto* cancel = dialog->findChild<QAbstractButton*>("cancelButton");
        auto* confirm = dialog->findChild<QAbstractButton*>("confirmButton");
        ASSERT_TRUE(cancel && confirm);
        EXPECT_EQ(cancel->toolTip(), "Cancel");
        EXPECT_EQ(confirm->toolTip(), "Lock");
        // QByteArray compares the characters; == on two char pointers would compare addresses.
        if (QByteArray(way) == "cancel") {
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        // Reads the dialog after it closed, so closing may hide it but must not delete it at once.
        EXPECT_FALSE(dialog->isVisible()) << way;
        EXPECT_TRUE(calls.isEmpty()) << way;
    }

    // With an empty field: the lock does not look at the value.
    type("");
    QTest::mouseClick(screen->lockButton(), Qt::LeftButton);
    QDialog* dialog = question();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("confirmButton"), Qt::LeftButton);
    // One entry in the whole list: the two abandoned questions sent nothing and the confirmation
    // locked once, with the flag on.
    EXPECT_EQ(calls, QStringList{QStringLiteral("lock%1 1").arg(camel())});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(screen->valueField()->errorText(), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, Iso15ByteValueOperationsTest, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<Screen>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tagbench
