// The Commission view against the simulator presenting tags one at a time: a series from the
// form to the journal, pausing, stopping and going on from the journal, the refusals it names
// before anything is written, the serial file through the file dialog, the template fields of
// each scheme, and the view opened from the device actions.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "integration/services_sim_fixture.h"
#include "rfid/epc_encoder.h"
#include "services/commission/commission_notifier.h"
#include "services/frame/application_directory_notifier.h"
#include "support/eventually.h"
#include "ui/commission/commission_popup_button.h"
#include "ui/commission/commission_view.h"
#include "ui/commission/epc_preview.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/tag_operations_test_support.h"

namespace tagbench {
namespace {

using State = services::CommissionNotifier::State;
using test::click;
using test::messageOf;
using test::type;

// Builds the expected hex with the application's own encoder for the prefix and reference that
// fill() enters, so the preview is checked against the encoder and not against a literal. The
// filter must equal the one chosen in the form, which is 1 after fill().
QString epcOf(const QString& serial, int filter) {
    return rfid::encodeEpcText(QStringLiteral("urn:epc:id:sgtin:0614141.812345.") + serial,
                               {QString(), filter, std::nullopt})
        .hex;
}

// The journal's rows as "serial result".
QStringList journalRows(const QString& path) {
    // A file that cannot be opened gives an empty list, just as one with nothing but its header
    // does, so tests that need the journal to be absent ask QFile::exists instead.
    QFile file(path);
    QStringList rows;
    if (file.open(QIODevice::ReadOnly)) {
        // mid(1) drops the header. The text after the last newline is empty, splits into a single
        // field and falls to the count check below.
        for (const QByteArray& line : file.readAll().split('\n').mid(1)) {
            const QList<QByteArray> fields = line.split(',');
            // Only rows of exactly eight fields count; field 1 is the serial and field 6 the
            // result, which gives entries such as "7 writing".
            if (fields.size() == 8) {
                rows << QString::fromLatin1(fields[1] + ' ' + fields[6]);
            }
        }
    }
    return rows;
}

// Each test gets a fresh view in a real window and its own temporary directory, so no journal of
// another test can be gone on from. Connecting to the simulator is left to the tests, since some
// need no reader and the others need different tags in the field.
class CommissionViewTest : public test::ServicesSimTest {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1050, 650);
        view = new ui::CommissionView(registry, window.get());
        view->resize(1000, 600);
        window->show();
        // What the operator was told, in order, once each.
        QObject::connect(commission(), &services::CommissionNotifier::changed, commission(),
                         [this] {
                             // On an empty list value(-1) gives an empty string instead of
                             // failing, so the first status with text is taken. Only a repeat of
                             // the last entry is skipped: a status that returns after another one
                             // is listed again.
                             if (statuses.value(statuses.size() - 1) != commission()->status()) {
                                 statuses << commission()->status();
                             }
                         });
    }

    // The order matters: destroying the window destroys the view, which is what stops a running
    // series, and the base fixture is taken down only after the wait for idle.
    void TearDown() override {
        window.reset();
        // The series the view started ends with it.
        EXPECT_TRUE(test::eventually([this] { return commission()->state() == State::idle; }));
        ServicesSimTest::TearDown();
    }

    services::CommissionNotifier* commission() { return registry.commissionProvider(); }

    bool connect(QStringList simArguments) {
        return connectTo(QStringList{"--model", "VXG2"} + simArguments);
    }

    // The form for serials first..last of the template urn:epc:id:sgtin:0614141.812345.*.
    void fill(const QString& first, const QString& last) {
        // Sets only the template, the range and the journal. Password, lock and wait keep what
        // they had, so a test that fills the form again has to put those back itself.
        type(view->prefixField(), QStringLiteral("0614141"));
        type(view->referenceField(), QStringLiteral("812345"));
        // The entry is looked up by its text "1", not by position, because epcOf() is given the
        // same filter number.
        view->filterBox()->setCurrentIndex(view->filterBox()->findText(QStringLiteral("1")));
        view->rangeChoice()->setChecked(true);
        type(view->firstSerialField(), first);
        type(view->lastSerialField(), last);
        // The path is typed key by key, as the operator would, and not just set: a typed journal
        // is kept when the template changes later, as the scheme test shows.
        view->journalField()->lineEdit()->clear();
        QTest::keyClicks(view->journalField()->lineEdit(), journal());
    }

    // Both conditions must hold in the same poll. Idle alone is already true before a series
    // starts, and the progress text alone could be reached before the series has ended. The long
    // limit leaves time for the tags to come and go.
    bool idleWith(const QString& progress) {
        return test::eventually(
            [&] {
                return commission()->state() == State::idle &&
                       view->progressLabel()->text() == progress;
            },
            30000);
    }

    QString journal() const { return dir.filePath(QStringLiteral("journal.csv")); }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    // Owned by the window as its child. A test that deletes it early sets it to null, and the
    // window then no longer knows it, so TearDown does not delete it twice.
    ui::CommissionView* view = nullptr;
    QStringList statuses;
};

TEST_F(CommissionViewTest, RunsASeriesOfTagsPresentedOneAtATime) {
    // The plan has a 0 and a 2 among its ones. The checks on the statuses expect both to be told
    // to the operator, while exactly three serials still get written.
    ASSERT_TRUE(connect({"--tags", "8", "--field-plan", "1,0,2,1,1", "--field-period", "2"}));
    EXPECT_TRUE(test::eventually([&] { return view->startButton()->isEnabled(); }));
    EXPECT_TRUE(view->startButton()->isDefault());
    EXPECT_FALSE(view->pauseButton()->isEnabled());
    EXPECT_FALSE(view->stopButton()->isEnabled());
    fill(QStringLiteral("7"), QStringLiteral("9"));
    // With a range the preview shows the first serial, here 7.
    EXPECT_EQ(view->preview()->hex(), epcOf(QStringLiteral("7"), 1));

    click(view->startButton());
    // Stop becoming enabled is the sign that the series runs, so the checks on the locked form
    // come after it and before the wait for the end.
    EXPECT_TRUE(test::eventually([&] { return view->stopButton()->isEnabled(); }));
    EXPECT_FALSE(view->startButton()->isEnabled());
    EXPECT_FALSE(view->prefixField()->isEnabled()) << "the form waits for the series";
    ASSERT_TRUE(idleWith(QStringLiteral("3 of 3")));

    EXPECT_EQ(view->progressBar()->value(), 3);
    EXPECT_EQ(view->progressBar()->maximum(), 3);
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("3 of 3 written"));
    EXPECT_EQ(view->lastTagLabel()->text(),
              QStringLiteral("Last tag: Serial 9: written · urn:epc:id:sgtin:0614141.812345.9"));
    EXPECT_EQ(view->journalLabel()->text(), QStringLiteral("Journal: ") + journal());
    EXPECT_TRUE(view->rateLabel()->text().startsWith(QStringLiteral("Tags per minute: ")));
    EXPECT_GT(commission()->tagsPerMinute(), 0.0);
    // These messages are gone from the status label by the time the series is idle, so they are
    // looked up in the recorded list.
    EXPECT_TRUE(statuses.contains(QStringLiteral("Place the next tag")))
        << statuses.join('|').toStdString();
    EXPECT_TRUE(statuses.contains(QStringLiteral("2 tags in the field: present one tag at a time")))
        << statuses.join('|').toStdString();
    // Each serial leaves two rows, "writing" and then "written", and the serials follow one
    // another without mixing.
    EXPECT_EQ(journalRows(journal()), (QStringList{"7 writing", "7 written", "8 writing",
                                                   "8 written", "9 writing", "9 written"}));
    EXPECT_TRUE(view->startButton()->isEnabled());
    EXPECT_TRUE(view->prefixField()->isEnabled());
}

// Serial 1 is written, the pause holds the series, and Stop fails serial 2 before it has a row in
// the journal. The second Start, with the form untouched, finds serial 1 in the journal and writes
// only 2 and 3.
TEST_F(CommissionViewTest, PauseHoldsTheSeriesStopEndsItAndStartGoesOnFromTheJournal) {
    ASSERT_TRUE(connect({"--tags", "4", "--field-plan", "1,1,1", "--field-period", "2"}));
    EXPECT_TRUE(test::eventually([&] { return view->startButton()->isEnabled(); }));
    fill(QStringLiteral("1"), QStringLiteral("3"));
    // The operator pauses as soon as the first tag is done.
    const QMetaObject::Connection pauseOnce = QObject::connect(
        commission(), &services::CommissionNotifier::recordDone, view,
        [this] { view->pauseButton()->click(); }, Qt::SingleShotConnection);
    // The pause is connected before the start, so the first finished record cannot be missed.
    // Being single-shot, it does not press the button again when serial 2 is reported, or in the
    // second run.
    click(view->startButton());
    ASSERT_TRUE(test::eventually(
        [&] { return view->statusLabel()->text() == QStringLiteral("Paused"); }, 30000));
    EXPECT_EQ(view->pauseButton()->text(), QStringLiteral("Resume"));
    EXPECT_EQ(view->progressLabel()->text(), QStringLiteral("1 of 3"));
    EXPECT_TRUE(view->stopButton()->isEnabled());
    EXPECT_FALSE(view->startButton()->isEnabled());

    click(view->stopButton());
    // Progress counts serials that are finished with, failed ones too: one written and one stopped
    // make 2 of 3.
    ASSERT_TRUE(idleWith(QStringLiteral("2 of 3")));
    EXPECT_EQ(view->lastTagLabel()->text(), QStringLiteral("Last tag: Serial 2: failed · Stopped"));
    EXPECT_EQ(view->pauseButton()->text(), QStringLiteral("Pause"));
    EXPECT_FALSE(view->pauseButton()->isEnabled());
    EXPECT_EQ(journalRows(journal()), (QStringList{"1 writing", "1 written"}));

    click(view->startButton());
    ASSERT_TRUE(idleWith(QStringLiteral("3 of 3")));
    // The two counts differ here: progress includes serial 1 from the journal and reads 3 of 3,
    // while the status counts the tags written in this run, which are 2.
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("2 of 3 written"));
    EXPECT_EQ(journalRows(journal()), (QStringList{"1 writing", "1 written", "2 writing",
                                                   "2 written", "3 writing", "3 written"}));
}

TEST_F(CommissionViewTest, ClosingTheViewStopsTheSeries) {
    // With a plan of 0 no tag arrives, so the series stays at its first serial and is surely still
    // running when the view is deleted.
    ASSERT_TRUE(connect({"--tags", "2", "--field-plan", "0"}));
    EXPECT_TRUE(test::eventually([&] { return view->startButton()->isEnabled(); }));
    fill(QStringLiteral("1"), QStringLiteral("2"));
    click(view->startButton());
    ASSERT_TRUE(test::eventually(
        [&] { return view->statusLabel()->text() == QStringLiteral("Place the next tag"); }));
    delete view;
    view = nullptr;
    ASSERT_TRUE(test::eventually([&] { return commission()->state() == State::idle; }));
    // The record has to exist before its error is read; without this assert the next line would
    // dereference an empty optional.
    ASSERT_TRUE(commission()->lastRecord().has_value());
    EXPECT_EQ(commission()->lastRecord()->error, QStringLiteral("Stopped"));
    // The stopped serial counts as done although it failed, hence 1 and not 0.
    EXPECT_EQ(commission()->done(), 1) << "the second serial is never tried";
}

TEST_F(CommissionViewTest, RefusesWhatDoesNotFitNamingItBeforeAnythingIsWritten) {
    ASSERT_TRUE(connect({"--tags", "2"}));
    EXPECT_TRUE(test::eventually([&] { return view->startButton()->isEnabled(); }));
    // One way to spoil a valid form. With a field set, the message must stand at that field and
    // match in full; with a null field, the view's problem line must begin with it.
    struct Case {
        const char* what;
        std::function<void()> edit;
        ui::ValidatedTextField* field;
        const char* message;  // the field's message, or the start of the view's problem line
    };
    // Each edit starts from serials 1 to 3. Setting the first to 5 therefore leaves 3 as the last,
    // which gives "3 must not be below 5". The GTIN 00614142123452 has 0614142 after its leading
    // digit, one off from the prefix 0614141 in the form.
    const Case cases[] = {
        {"no company prefix", [&] { type(view->prefixField(), QString()); }, view->prefixField(),
         "Please enter the company prefix"},
        {"a short company prefix", [&] { type(view->prefixField(), QStringLiteral("06141")); },
         nullptr, "Serial 1: company prefix: "},
        {"a GTIN of another prefix",
         [&] { type(view->referenceField(), QStringLiteral("00614142123452")); }, nullptr,
         "GTIN: 00614142123452 does not hold the company prefix 0614141"},
        {"a range backwards", [&] { type(view->firstSerialField(), QStringLiteral("5")); }, nullptr,
         "serials: 3 must not be below 5"},
        {"a serial too large",
         [&] {
             // 274877906944 is 2^38, the first number that a 38-bit SGTIN-96 serial cannot hold.
             // Both ends get it, because with the last serial still at 3 the backwards range would
             // be refused instead.
             type(view->firstSerialField(), QStringLiteral("274877906944"));
             type(view->lastSerialField(), QStringLiteral("274877906944"));
         },
         nullptr, "Serial 274877906944: serial: "},
        {"a lock without password",
         [&] { static_cast<QCheckBox*>(view->lockBox())->setChecked(true); }, view->passwordField(),
         "Locking the EPC needs a password"},
        {"passwords that differ",
         [&] {
             // The lock is on and a password is given, so the only thing left to refuse is the
             // last digit, D against E.
             static_cast<QCheckBox*>(view->lockBox())->setChecked(true);
             type(view->passwordField(), QStringLiteral("0A0B0C0D"));
             type(view->repeatPasswordField(), QStringLiteral("0A0B0C0E"));
         },
         view->repeatPasswordField(), "The passwords do not match"},
        {"no wait", [&] { type(view->waitField(), QStringLiteral("0")); }, view->waitField(),
         "Wait between 1 and 86400 seconds"},
        {"a missing serial file",
         [&] {
             // The file choice stays on after this case; fill() would switch a following case back
             // to the range.
             view->fileChoice()->setChecked(true);
             type(view->serialFileField(), dir.filePath(QStringLiteral("none.txt")));
         },
         nullptr, "serial file: cannot read "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill(QStringLiteral("1"), QStringLiteral("3"));
        // fill() leaves these alone, so they are put back here; otherwise the lock or the
        // passwords of one case would decide the next.
        static_cast<QCheckBox*>(view->lockBox())->setChecked(false);
        type(view->passwordField(), QString());
        type(view->repeatPasswordField(), QString());
        type(view->waitField(), QStringLiteral("30"));
        // An old message left in the line could satisfy the check of a later case.
        view->problemLabel()->clear();
        c.edit();
        click(view->startButton());
        if (c.field) {
            EXPECT_EQ(messageOf(c.field), QString::fromLatin1(c.message));
        } else {
            EXPECT_TRUE(view->problemLabel()->text().startsWith(QString::fromUtf8(c.message)))
                << view->problemLabel()->text().toStdString();
        }
        EXPECT_EQ(commission()->state(), State::idle);
        // The refusal must also come before the confirmation that a password asks for, so no
        // question may be open.
        EXPECT_EQ(test::openQuestion(*view), nullptr);
    }
    // Checked once after the whole table: a refused start does not even create the journal.
    EXPECT_FALSE(QFile::exists(journal()));
}

TEST_F(CommissionViewTest, APasswordAsksFirstAndTheSeriesSetsIt) {
    ASSERT_TRUE(connect({"--tags", "2", "--field-plan", "1"}));
    EXPECT_TRUE(test::eventually([&] { return view->startButton()->isEnabled(); }));
    fill(QStringLiteral("1"), QStringLiteral("1"));
    // The password is typed in lower case and repeated in upper case; the two must count as equal,
    // or the first Start would be refused without a question.
    type(view->passwordField(), QStringLiteral("0a0b0c0d"));
    type(view->repeatPasswordField(), QStringLiteral("0A0B0C0D"));
    static_cast<QCheckBox*>(view->lockBox())->setChecked(true);

    click(view->startButton());
    QDialog* question = test::awaitQuestion(*view);
    ASSERT_NE(question, nullptr);
    test::answer(*question, test::Answer::cancel);
    ASSERT_TRUE(test::awaitQuestionClosed(*view));
    // Cancelling leaves nothing behind, neither a running series nor a journal, and the next Start
    // asks again.
    EXPECT_EQ(commission()->state(), State::idle);
    EXPECT_FALSE(QFile::exists(journal()));

    click(view->startButton());
    question = test::awaitQuestion(*view);
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(test::questionMessage(*question).contains(QStringLiteral("lock its EPC")));
    test::answer(*question, test::Answer::confirm);
    ASSERT_TRUE(idleWith(QStringLiteral("1 of 1")));
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("1 of 1 written"));
    EXPECT_EQ(journalRows(journal()), (QStringList{"1 writing", "1 written"}));
}

TEST_F(CommissionViewTest, TheSerialFileIsChosenThroughTheFileDialog) {
    const QString path = dir.filePath(QStringLiteral("serials.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The blank first line and the spaces before 42 are deliberate: the preview must still find 42
    // as the first serial.
    file.write("\n  42\n43\n");
    file.close();
    // This switches the range on, so the later check on the file choice proves that picking a file
    // changed it.
    fill(QStringLiteral("1"), QStringLiteral("3"));

    click(view->chooseSerialFileButton());
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(test::eventually([&] {
        // The dialog is searched for anew at each poll, since it may open only after the click has
        // returned.
        dialog = view->findChild<QFileDialog*>();
        return dialog && dialog->isVisible();
    }));
    dialog->selectFile(path);
    // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(test::eventually([&] { return view->serialFileField()->text() == path; }));
    EXPECT_TRUE(view->fileChoice()->isChecked());
    EXPECT_EQ(view->preview()->hex(), epcOf(QStringLiteral("42"), 1)) << "the file's first serial";
}

TEST_F(CommissionViewTest, TheTemplateFieldsAndTheJournalFollowTheScheme) {
    // File names are appended to this folder without a separator, so the checks rely on it ending
    // in one.
    const QString folder = registry.applicationDirectoryProvider()->applicationDirectory();
    type(view->prefixField(), QStringLiteral("0614141"));
    type(view->referenceField(), QStringLiteral("812345"));
    EXPECT_EQ(view->journalField()->text(), folder + "commission-sgtin-0614141-812345.csv");
    EXPECT_EQ(view->referenceField()->lineEdit()->accessibleName(),
              QStringLiteral("Item reference or GTIN"));
    // The whole GTIN does as well as the item reference with its indicator digit.
    const QString byReference = view->preview()->hex();
    // The GTIN reads as indicator 8, prefix 0614141, item 12345 and check digit 8. The reference
    // 812345 is the same indicator and item, so both must give the same EPC.
    type(view->referenceField(), QStringLiteral("80614141123458"));
    EXPECT_EQ(view->preview()->hex(), byReference);

    // What one scheme shows: whether it has a reference field, that field's accessible name and
    // the default journal. The name is empty, and not checked, where the field is hidden.
    struct Case {
        const char* scheme;
        bool reference;
        const char* name;
        const char* journal;
    };
    for (const Case& c :
         {Case{"sscc-96", false, "", "commission-sscc-0614141.csv"},
          Case{"grai-96", true, "Asset type", "commission-grai-0614141-80614141123458.csv"},
          Case{"sgln-195", true, "Location reference",
               "commission-sgln-0614141-80614141123458.csv"},
          Case{"giai-202", false, "", "commission-giai-0614141.csv"}}) {
        SCOPED_TRACE(c.scheme);
        view->schemeBox()->setCurrentIndex(view->schemeBox()->findText(c.scheme));
        EXPECT_EQ(view->referenceField()->isVisibleTo(view), c.reference);
        if (c.reference) {
            EXPECT_EQ(view->referenceField()->lineEdit()->accessibleName(), c.name);
        }
        // The default name drops the "-96" or similar ending of the scheme. The GTIN typed above
        // survives the schemes that hide the field and returns in the names of those that show it.
        EXPECT_EQ(view->journalField()->text(), folder + c.journal);
    }

    // A journal the operator chose stays.
    view->journalField()->lineEdit()->clear();
    QTest::keyClicks(view->journalField()->lineEdit(), journal());
    // This change would give a new default name if the typed path did not take precedence.
    type(view->prefixField(), QStringLiteral("0614142"));
    EXPECT_EQ(view->journalField()->text(), journal());
}

TEST_F(CommissionViewTest, OpensFromTheDeviceActionsWithTabsInTheOrderOfTheForm) {
    // The fixture's own view is removed first, so the one found later is the one the button
    // opened.
    delete view;
    view = nullptr;
    ASSERT_TRUE(connect({"--tags", "2"}));
    auto* button = new ui::CommissionPopupButton(registry, window.get());
    EXPECT_TRUE(test::eventually([&] { return button->isEnabled(); }));
    click(button);
    ui::ScaffoldDialog* scaffold = nullptr;
    ASSERT_TRUE(test::eventually(
        [&] { return (scaffold = ui::ScaffoldDialog::shownOver(window.get())) != nullptr; }));
    auto* shown = qobject_cast<ui::CommissionView*>(scaffold->content());
    ASSERT_NE(shown, nullptr);
    // Down the template, then down the serials beside it, then the options below.
    const QList<QWidget*> order{
        shown->schemeBox(),
        shown->prefixField()->lineEdit(),
        shown->referenceField()->lineEdit(),
        shown->filterBox(),
        shown->preview()->uriField(),
        shown->preview()->tagUriField(),
        shown->rangeChoice(),
        shown->firstSerialField()->lineEdit(),
        shown->lastSerialField()->lineEdit(),
        shown->fileChoice(),
        shown->serialFileField()->lineEdit(),
        shown->chooseSerialFileButton(),
        shown->passwordField()->lineEdit(),
        shown->repeatPasswordField()->lineEdit(),
        shown->lockBox(),
        shown->waitField()->lineEdit(),
        shown->journalField()->lineEdit(),
        shown->chooseJournalButton(),
        shown->startButton(),
    };
    // Pause and Stop are not in the list, since they are disabled while no series runs.
    test::expectTabOrder(order);
    scaffold->reject();
    // Waits until the dialog is no longer shown, so that the window is not torn down underneath
    // it.
    EXPECT_TRUE(
        test::eventually([&] { return ui::ScaffoldDialog::shownOver(window.get()) == nullptr; }));
}

}  // namespace
}  // namespace tagbench
