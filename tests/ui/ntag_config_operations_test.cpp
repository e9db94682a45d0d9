/*
 * Exercises the NTAG configuration screen against an in-memory tag made of callbacks. Each
 * callback logs a text and an arrival time, so the tests can check order, spacing and arguments as
 * well as what the widgets show. A typical test opens the screen, waits for the five reads, clears
 * the log, edits or presses something and compares the new log entries. The setters report a
 * result but leave the stored values alone, so a reload shows what the test put into the tag, not
 * what the screen wrote.
 */
#include <gtest/gtest.h>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <memory>

#include "ui/controls/labeled_switch.h"
#include "ui/tag_operations/ntag_config_operations.h"
#include "ui/tag_operations_test_support.h"

namespace tagbench {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::click;

// Handed to the screen as the pause between calls, to keep the tests quick. Only the last test
// leaves it out and measures the default pause.
constexpr auto kSpacing = 5ms;
// The reads in the order the screen must make them; its size is also the number of calls to wait
// for after opening.
const QStringList kLoad{"locked?", "access?", "mirror?", "counter?", "modulation?"};

// An NTAG whose configuration the screen reads and writes; every call is logged with the time
// it arrived.
struct FakeNtag {
    // Entry i here belongs to entry i of times. Both grow only in log(), so they must also be
    // cleared together.
    QStringList calls;
    QList<qint64> times;
    QElapsedTimer clock;
    bool locked = false;
    // These starting values match what the screen shows when nothing can be read, "4 0 4 0 off 0 0
    // 0 0". Tests that expect other values must set them before opening the screen.
    rfid::NtagAccessConfiguration access{4, false, 0};
    rfid::NtagMirrorConfiguration mirror{rfid::NtagMirrorMode::off, 4, 0};
    rfid::NtagCounterConfiguration counter{false, false};
    bool modulation = false;
    // Setters that report failure, by their call text prefix.
    QStringList failing;
    // Null lets the setters answer at once. Otherwise each setter waits at this gate, which is not
    // owned here and must outlive the writes waiting on it.
    test::Gate* holdWrites = nullptr;

    // The clock has to run before the first log(), because elapsed() has no defined result on a
    // timer that was never started.
    FakeNtag() { clock.start(); }

    void log(const QString& call) {
        calls << call;
        times << clock.elapsed();
    }

    // Shared by the four setters. The text is taken by value because the coroutine may be
    // suspended after the caller's temporary string is gone. Logging comes before the wait, so a
    // held write is already visible in calls.
    QCoro::Task<bool> answer(QString call) {
        log(call);
        // Only the first word is compared: "access 7 1 3" fails when failing contains "access".
        // The getters and the permanent lock do not pass through here and cannot be made to fail.
        const bool ok = !failing.contains(call.section(QLatin1Char(' '), 0, 0));
        if (holdWrites) {
            auto waiting = holdWrites->passage();
            co_await waiting;
        }
        co_return ok;
    }

    // The callbacks capture this fake by pointer, so it must stay in place and outlive any screen
    // built from them.
    ui::NTagConfigOperations::Operations operations() {
        ui::NTagConfigOperations::Operations ops;
        ops.getNTagConfigsLocked = [this] {
            log("locked?");
            return test::ready(locked);
        };
        ops.lockNTagConfigsPermanently = [this] {
            log("lock");
            return test::ready();
        };
        ops.getNTagAccessConfig = [this] {
            log("access?");
            return test::ready(access);
        };
        ops.setNTagAccessConfig = [this](int page, bool readProtection, int authLimit) {
            // Flags are logged as 0 or 1. The order is page, protection, limit, which differs from
            // shown(), where the limit directly follows the page.
            return answer(
                QStringLiteral("access %1 %2 %3").arg(page).arg(readProtection).arg(authLimit));
        };
        ops.getNTagMirrorConfig = [this] {
            log("mirror?");
            return test::ready(mirror);
        };
        ops.setNTagMirrorConfig = [this](rfid::NtagMirrorMode mode, int page, int byte) {
            // The mode is logged as its protocol word, so the box entry "both" appears as "BOTH"
            // in the log.
            return answer(QStringLiteral("mirror %1 %2 %3")
                              .arg(rfid::protocolWord(mode))
                              .arg(page)
                              .arg(byte));
        };
        ops.getNTagCounterConfig = [this] {
            log("counter?");
            return test::ready(counter);
        };
        ops.setNTagCounterConfig = [this](bool enable, bool protect) {
            return answer(QStringLiteral("counter %1 %2").arg(enable).arg(protect));
        };
        ops.getNTagModulationConfig = [this] {
            log("modulation?");
            return test::ready(modulation);
        };
        ops.setNTagModulationConfig = [this](bool enable) {
            return answer(QStringLiteral("modulation %1").arg(enable));
        };
        return ops;
    }
};

// Every setting as the screen shows it, with "-" for a disabled control.
QString shown(const QWidget& screen) {
    // The order is fixed: four text fields, the mode, four switches. An empty field still adds its
    // separator, so a screen that has loaded nothing reads as four spaces followed by "off 0 0 0
    // 0".
    QStringList parts;
    const auto mark = [](const QWidget* w) { return w->isEnabled() ? "" : "-"; };
    for (const char* name :
         {"accessPageField", "authLimitField", "mirrorPageField", "mirrorByteField"}) {
        auto* edit = test::control<QLineEdit>(screen, name);
        parts << mark(edit) + edit->text();
    }
    auto* mode = test::control<QComboBox>(screen, "mirrorModeBox");
    parts << mark(mode) + mode->currentText();
    for (const char* name : {"readProtectionSwitch", "counterEnabledSwitch",
                             "counterProtectedSwitch", "modulationSwitch"}) {
        auto* toggle = test::control<ui::LabeledSwitch>(screen, name);
        parts << mark(toggle) + QString::number(int(toggle->value()));
    }
    return parts.join(QLatin1Char(' '));
}

class NTagConfigOperationsTest : public ::testing::Test {
protected:
    void open() {
        // The second argument counts successful saves in m_saved. When a test opens a screen
        // again, the assignment destroys the previous one only after the new one has been built.
        m_screen = std::make_unique<ui::NTagConfigOperations>(
            m_tag.operations(), [this] { ++m_saved; }, nullptr, kSpacing);
        m_screen->show();
    }

    bool awaitCalls(qsizetype count) {
        // Waiting runs the event loop, which the screen's timed calls need to make progress. More
        // calls than asked for also end the wait, so tests that need an exact number compare the
        // log afterwards.
        return QTest::qWaitFor([&] { return m_tag.calls.size() >= count; }, 2000);
    }

    void openLoaded() {
        // Entries left from an earlier round would satisfy the wait for five calls before the new
        // screen had read anything.
        m_tag.calls.clear();
        m_tag.times.clear();
        open();
        ASSERT_TRUE(awaitCalls(kLoad.size()));
        // The fields are filled right after the last answer.
        QCoreApplication::processEvents();
        // From here on the log holds only what the test itself triggers.
        m_tag.calls.clear();
        m_tag.times.clear();
    }

    QPushButton* saveButton() const { return test::control<QPushButton>(*m_screen, "saveButton"); }

    // Presses save and waits until the save is over.
    void save() {
        click(saveButton());
        // The label returns to its idle text only when the whole sequence is over, including the
        // reload after a failed write, so callers may compare the log right away.
        ASSERT_TRUE(QTest::qWaitFor([&] { return saveButton()->text() == "Save configs"; }, 2000));
    }

    // Members are destroyed in reverse order: the screen goes first, while the tag and the counter
    // its callbacks use still exist.
    FakeNtag m_tag;
    int m_saved = 0;
    std::unique_ptr<ui::NTagConfigOperations> m_screen;
};

TEST_F(NTagConfigOperationsTest, OpeningReadsEverySettingInTurnAndShowsWhatTheTagHolds) {
    m_tag.access = {16, true, 3};
    m_tag.mirror = {rfid::NtagMirrorMode::cnt, 20, 2};
    m_tag.counter = {true, false};
    m_tag.modulation = true;
    open();
    EXPECT_EQ(m_screen->tab(), "Config");
    // Fields start empty and the loading waits before its first call.
    EXPECT_TRUE(m_tag.calls.isEmpty());
    EXPECT_EQ(shown(*m_screen), "    off 0 0 0 0");
    ASSERT_TRUE(awaitCalls(kLoad.size()));
    EXPECT_EQ(m_tag.calls, kLoad);
    // A read is logged before its answer reaches the widgets, so the text is awaited even though
    // all five calls are already in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(*m_screen) == "16 3 20 2 cnt 1 1 0 1"; }, 500))
        << shown(*m_screen).toStdString();
    for (qsizetype i = 1; i < m_tag.times.size(); ++i) {
        // One millisecond of tolerance for timer and clock rounding: with a pause of 5, a measured
        // gap of 4 still passes.
        EXPECT_GE(m_tag.times[i] - m_tag.times[i - 1], kSpacing.count() - 1) << "call " << i;
    }
}

TEST_F(NTagConfigOperationsTest, WhenNothingCanBeReadTheScreenShowsTheDefaults) {
    // The fallbacks of the operations, and operations that are missing altogether.
    open();
    ASSERT_TRUE(awaitCalls(kLoad.size()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(*m_screen) == "4 0 4 0 off 0 0 0 0"; }, 500));

    // Without operations there is no call to wait for, so only the displayed text tells when
    // loading is over.
    ui::NTagConfigOperations bare(ui::NTagConfigOperations::Operations{}, {}, nullptr, kSpacing);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(bare) == "4 0 4 0 off 0 0 0 0"; }, 2000))
        << shown(bare).toStdString();
}

TEST_F(NTagConfigOperationsTest, LockedConfigsDisableEverySettingButNotTheButtons) {
    // Set before opening, because the screen asks for the lock state while it loads.
    m_tag.locked = true;
    openLoaded();
    EXPECT_EQ(shown(*m_screen), "-4 -0 -4 -0 -off -0 -0 -0 -0");
    EXPECT_TRUE(saveButton()->isEnabled());
    EXPECT_TRUE(test::control(*m_screen, "lockConfigsButton")->isEnabled());
}

TEST_F(NTagConfigOperationsTest, SaveWritesTheEditedSettingsInOrderAndReportsSuccess) {
    openLoaded();
    auto* page = test::control<QLineEdit>(*m_screen, "accessPageField");
    page->clear();
    QTest::keyClicks(page, "7");
    // Text that is not a number leaves the number before it in place.
    auto* limit = test::control<QLineEdit>(*m_screen, "authLimitField");
    limit->clear();
    // The field passes through "3", which is a number, and then "3x", which is not. The limit
    // therefore stays 3 and the write below reads "access 7 1 3".
    QTest::keyClicks(limit, "3x");
    auto* mirrorPage = test::control<QLineEdit>(*m_screen, "mirrorPageField");
    mirrorPage->clear();
    QTest::keyClicks(mirrorPage, "12");
    // Empty text is not a number either, so the 12 typed before must survive and appear in "mirror
    // BOTH 12 2".
    mirrorPage->clear();
    auto* mirrorByte = test::control<QLineEdit>(*m_screen, "mirrorByteField");
    mirrorByte->setText("2");
    auto* mode = test::control<QComboBox>(*m_screen, "mirrorModeBox");
    QTest::keyClick(mode, Qt::Key_End);  // "both", the last entry
    EXPECT_EQ(mode->currentText(), "both");
    // Three of the four switches are flipped. Counter protection is left alone, which gives the 0
    // in "counter 1 0".
    click(test::control<ui::LabeledSwitch>(*m_screen, "readProtectionSwitch")->switchButton());
    click(test::control<ui::LabeledSwitch>(*m_screen, "counterEnabledSwitch")->switchButton());
    click(test::control<ui::LabeledSwitch>(*m_screen, "modulationSwitch")->switchButton());

    click(saveButton());
    // Checked before the event loop runs again, so the label has to change within the click
    // itself.
    EXPECT_EQ(saveButton()->text(), "Saving...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return saveButton()->text() == "Save configs"; }, 2000));
    EXPECT_EQ(m_tag.calls,
              (QStringList{"access 7 1 3", "mirror BOTH 12 2", "counter 1 0", "modulation 1"}));
    EXPECT_EQ(m_saved, 1);
    for (qsizetype i = 1; i < m_tag.times.size(); ++i) {
        EXPECT_GE(m_tag.times[i] - m_tag.times[i - 1], kSpacing.count() - 1) << "call " << i;
    }
}

TEST_F(NTagConfigOperationsTest,
       AFailedWriteReloadsTheSettingsFromTheTagInsteadOfReportingSuccess) {
    for (const char* failing : {"access", "mirror", "counter", "modulation"}) {
        SCOPED_TRACE(failing);
        m_tag.failing = QStringList{failing};
        openLoaded();
        // What the tag really holds differs from what the operator entered.
        m_tag.access = {9, false, 1};
        auto* page = test::control<QLineEdit>(*m_screen, "accessPageField");
        page->setText("30");
        save();
        const QStringList writes{"access 30 0 0", "mirror OFF 4 0", "counter 0 0", "modulation 0"};
        // Nine calls in all: four writes, with the failing one not cutting the rest short, then
        // the five reads.
        EXPECT_EQ(m_tag.calls, writes + kLoad) << "every write is tried before reloading";
        EXPECT_EQ(m_saved, 0);
        // The entered page 30 gives way to the 9 read from the tag, and the limit becomes 1.
        EXPECT_EQ(shown(*m_screen), "9 1 4 0 off 0 0 0 0");
        // The next round must load limit 0 again; with the 1 left in place its first write would
        // be "access 30 0 1" and miss the expected text.
        m_tag.access = {4, false, 0};
    }
}

TEST_F(NTagConfigOperationsTest, ASecondPressWhileSavingStartsNoSecondSequence) {
    openLoaded();
    test::Gate gate;
    m_tag.holdWrites = &gate;
    click(saveButton());
    // Makes sure the first write is held at the gate, so the second press falls in the middle of
    // the sequence.
    ASSERT_TRUE(awaitCalls(1));
    click(saveButton());
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saveButton()->text() == "Save configs"; }, 2000));
    // One sequence is four writes; a second one would add more.
    EXPECT_EQ(m_tag.calls.size(), 4) << m_tag.calls.join(", ").toStdString();
    EXPECT_EQ(m_saved, 1);
}

TEST_F(NTagConfigOperationsTest, LockingTheConfigsHappensOnlyAfterLockIsConfirmed) {
    for (const Answer answer : {Answer::cancel, Answer::escape, Answer::confirm}) {
        // Each answer gets a newly loaded screen and an empty log, so a lock from one round cannot
        // count in another.
        openLoaded();
        click(test::control(*m_screen, "lockConfigsButton"));
        QDialog* question = test::awaitQuestion(*m_screen);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(test::questionMessage(*question),
                  "You are about to lock the configs permanently.\nThis action is irreversible!");
        EXPECT_EQ(test::buttonTooltip(*question, "confirmButton"), "Lock");
        EXPECT_EQ(test::buttonTooltip(*question, "cancelButton"), "Cancel");
        test::answer(*question, answer);
        ASSERT_TRUE(test::awaitQuestionClosed(*m_screen));
        EXPECT_EQ(m_tag.calls, answer == Answer::confirm ? QStringList{"lock"} : QStringList{});
    }
}

TEST_F(NTagConfigOperationsTest, ClosingTheScreenWhileItLoadsStopsTheLoading) {
    open();
    ASSERT_TRUE(awaitCalls(2));
    // Destroys the screen after two of the five reads, with the rest of the sequence still to
    // come.
    m_screen.reset();
    const qsizetype calls = m_tag.calls.size();
    // Four pauses, 20 ms, give a sequence that was still alive time to log another read.
    QTest::qWait(int(kSpacing.count() * 4));
    EXPECT_EQ(m_tag.calls.size(), calls);
}

TEST(NTagConfigOperationsSpacingTest, TheTagIsGivenTwoHundredMillisecondsBeforeTheFirstRead) {
    QElapsedTimer clock;
    bool asked = false;
    ui::NTagConfigOperations::Operations ops;
    // One getter is enough, since the wait ends at the first read.
    ops.getNTagConfigsLocked = [&] {
        asked = true;
        return test::ready(false);
    };
    clock.start();
    // No spacing is passed, so the default applies. The clock starts before construction, so the
    // measured time covers the whole pause, and 199 allows a millisecond of rounding.
    ui::NTagConfigOperations screen(ops, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, 2000));
    EXPECT_GE(clock.elapsed(), 199);
}

}  // namespace
}  // namespace tagbench
