// The "Config" button and its dialog with the program's services, connected over TCP to a
// simulated reader on the loopback interface.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include "integration/services_sim_fixture.h"
#include "rfid/hf_reader_mode.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/application_directory_notifier.h"
#include "services/inventory/inventory_notifier.h"
#include "support/eventually.h"
#include "ui/config/config_element_value_changer.h"
#include "ui/config/reader_config_dialog.h"
#include "ui/config/reader_config_popup_button.h"
#include "ui/config/reader_profile_buttons.h"
#include "ui/controls/scaffold_dialog.h"

namespace tagbench {
namespace {

// Drives the button, the dialog it opens and the profile buttons inside it with synthetic mouse
// and key events. Tests connect a simulated model first, because the button stays disabled without
// a connection, then find dialogs by searching the children of the shared window. Results are
// judged by the operator messages, the code the dialog finishes with, and the Session element read
// again from the reader. Edits centre on Session, so several tests note its value beforehand and
// pick a different one.
constexpr int kAdvancedSettings = 2;

class ReaderConfigPopupButtonTest : public test::ServicesSimTest {
protected:
    ReaderConfigPopupButtonTest() {
        registry.applicationDirectoryProvider()->setApplicationTitle();
        // Created before connecting: its connect hook loads the reader's settings.
        registry.inventoryProvider();
        window.resize(900, 700);
        auto* layout = new QVBoxLayout(&window);
        button = new ui::ReaderConfigPopupButton(registry, &window);
        layout->addWidget(button);
        window.show();
    }

    // Presses the button and returns the dialog it opened.
    ui::ScaffoldDialog* openDialog() {
        // The click is delivered before mouseClick returns, so the dialog is looked up without
        // waiting. The search takes the first match under the window, so an earlier dialog must be
        // gone before this is called again.
        QTest::mouseClick(button, Qt::LeftButton);
        ui::ScaffoldDialog* scaffold = window.findChild<ui::ScaffoldDialog*>();
        EXPECT_TRUE(scaffold && scaffold->isVisible());
        return scaffold;
    }

    // A null scaffold or content of another type both give null, so callers need only one
    // assertion on the result.
    static ui::ReaderConfigDialog* contentOf(ui::ScaffoldDialog* scaffold) {
        return scaffold ? qobject_cast<ui::ReaderConfigDialog*>(scaffold->content()) : nullptr;
    }

    // The ASSERT macros return from this helper only; the calling test carries on after a failure
    // here.
    static void chooseSession(ui::ReaderConfigDialog* dialog, const QString& value) {
        // Tab indexes count from 0, so 2 is "Advanced Settings" in the category list checked by
        // the save test.
        ui::ConfigElementValueChanger* editor = dialog->editor(kAdvancedSettings, "Session");
        ASSERT_TRUE(editor && editor->dropDown());
        QComboBox* box = editor->dropDown();
        const int index = box->findText(value);
        // findText gives -1 for a missing text, and setting that index would clear the selection
        // instead of choosing a session.
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
        // emitted by hand to imitate one.
        emit box->activated(index);
    }

    // The session as the reader reports it now.
    QString readerSession() {
        services::ReaderConfigNotifier* config = registry.readerConfigProvider();
        // Reads the settings anew, so the result is not just what the dialog last held. waitFor
        // runs an event loop until the coroutine is done.
        QCoro::waitFor(config->checkDeviceSettings());
        // Without a configuration the loop runs over an empty list and the function ends at
        // "(none)", as it does when no element is called Session. value_or returns a list of its
        // own, which lives as long as the loop.
        for (const rfid::ConfigElementPtr& element :
             config->config().value_or(rfid::ConfigElementList())) {
            if (element->name == "Session") {
                return element->valueText();
            }
        }
        return QStringLiteral("(none)");
    }

    // The code the dialog was closed with; the dialog is gone once the events run.
    static int closedWith(QSignalSpy& finished) {
        // The signal may already have come during the click. Waiting then would look for a second
        // emission and time out, so the spy is checked first.
        if (finished.isEmpty() && !finished.wait(5000)) {
            // -1 matches neither QDialog::Rejected (0) nor QDialog::Accepted (1), so a dialog that
            // never closes fails either expectation.
            return -1;
        }
        return finished.first().first().toInt();
    }

    // Being a member of the derived class, the window is destroyed before the base fixture's
    // members, and it takes the button and other child widgets with it.
    QWidget window;
    // Owned by the window through its Qt parent.
    ui::ReaderConfigPopupButton* button;
};

TEST_F(ReaderConfigPopupButtonTest, EnabledOnlyWhileConnectedToAReaderWithKnownConfiguration) {
    EXPECT_EQ(button->text(), "Config");
    EXPECT_FALSE(button->isEnabled()) << "disconnected";
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL"}));
    // Enabling may follow the connection with a delay, so it gets up to five seconds. After the
    // disconnect below there is no wait: the button must be disabled by the time that coroutine
    // finishes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 5000));
    QCoro::waitFor(registry.connectionProvider()->disconnect());
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(ReaderConfigPopupButtonTest, FollowsWhetherTheConnectedReaderOffersAConfiguration) {
    // An HF reader offers its configuration only in ISO 15693 mode.
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC"}));
    services::ReaderConfigNotifier* config = registry.readerConfigProvider();
    ASSERT_EQ(config->hfReaderMode(), rfid::HfReaderMode::auto_);
    EXPECT_FALSE(button->isEnabled()) << "connected, but nothing to configure";
    QCoro::waitFor(config->setHfReaderMode(rfid::HfReaderMode::iso15));
    // The settings are read again after the mode change, so the button can react to the
    // configuration of the new mode.
    QCoro::waitFor(config->checkDeviceSettings());
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 5000));

    ui::ScaffoldDialog* scaffold = openDialog();
    ui::ReaderConfigDialog* dialog = contentOf(scaffold);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->tabBar()) << "the HF elements have no category";
    // With no tabs, the elements are looked up under index 0.
    EXPECT_TRUE(dialog->editor(0, "AFI"));
    EXPECT_TRUE(dialog->editor(0, "Radio interface subcarrier"));
    scaffold->reject();
}

TEST_F(ReaderConfigPopupButtonTest, SaveWritesTheEditToTheReaderAndCloses) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL"}));
    const QString before = readerSession();
    // If the session were already 2, the final comparison would pass without anything having been
    // written.
    ASSERT_NE(before, "2");

    ui::ScaffoldDialog* scaffold = openDialog();
    ui::ReaderConfigDialog* dialog = contentOf(scaffold);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->tabBar());
    EXPECT_EQ(dialog->categories(),
              (QStringList{"Inventory Options", "Antenna/Mux", "Advanced Settings"}));
    chooseSession(dialog, "2");
    // The spy has to exist before the click, or a finished signal emitted during it would be
    // missed. It keeps what it recorded after the dialog is deleted.
    QSignalSpy finished(scaffold, &QDialog::finished);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_EQ(closedWith(finished), QDialog::Accepted);
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << messages.errorTexts().join(" | ").toStdString();
    ASSERT_FALSE(messages.messages.isEmpty());
    EXPECT_EQ(messages.messages.last().text, "Reader config set successfully");
    EXPECT_EQ(readerSession(), "2");
}

TEST_F(ReaderConfigPopupButtonTest, ARefusedWriteNamesTheElementAndTheDialogStillCloses) {
    // The simulator is told to fail AT+SES=, which has to reach the operator as the element's
    // name, Session.
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--fail", "AT+SES="}));
    ui::ScaffoldDialog* scaffold = openDialog();
    ui::ReaderConfigDialog* dialog = contentOf(scaffold);
    ASSERT_TRUE(dialog);
    chooseSession(dialog, "3");
    QSignalSpy finished(scaffold, &QDialog::finished);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // Accepted is also the code after a refused write, so only the messages tell success from
    // failure.
    EXPECT_EQ(closedWith(finished), QDialog::Accepted);
    EXPECT_EQ(messages.errorTexts(), QStringList{"Failed to set config Session"});
    for (const services::OperatorMessage& message : messages.messages) {
        EXPECT_NE(message.text, "Reader config set successfully");
    }
}

TEST_F(ReaderConfigPopupButtonTest, ATapOutsideClosesWithoutSaving) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL"}));
    const QString before = readerSession();
    ui::ScaffoldDialog* scaffold = openDialog();
    ui::ReaderConfigDialog* dialog = contentOf(scaffold);
    ASSERT_TRUE(dialog);
    // The choice must differ from the present value, or an unwanted save would go unnoticed: "1"
    // becomes "2", anything else becomes "1".
    chooseSession(dialog, before == "1" ? "2" : "1");
    // Makes sure the point clicked below lies beside the card, not on it.
    ASSERT_FALSE(scaffold->card()->geometry().contains(QPoint(2, 2)));
    QSignalSpy finished(scaffold, &QDialog::finished);
    QTest::mouseClick(scaffold, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(closedWith(finished), QDialog::Rejected);
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(readerSession(), before);
}

// The profile buttons of an open dialog, answering their file question with `path`.
ui::ReaderProfileButtons* profileButtonsOf(ui::ReaderConfigDialog* dialog, const QString& path) {
    auto* buttons = dialog ? dialog->findChild<ui::ReaderProfileButtons*>() : nullptr;
    if (buttons) {
        // The path is captured by value because the picker runs on later clicks, after this
        // function has returned. It ignores its arguments, so saving and loading get the same
        // file.
        buttons->setFilePicker(
            [path](QWidget*, QString, bool) -> QCoro::Task<std::optional<QString>> {
                co_return path;
            });
    }
    return buttons;
}

// The profile file with the session set to a text, and the model to another when given.
void editProfile(const QString& path, const QString& session, const QString& model = {}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // ordered_json keeps the keys in the order of the file, so the rewritten profile differs only
    // in the edited values and possibly in formatting.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(file.readAll().toStdString());
    // An open QFile cannot be opened again, so it is closed before being reopened for writing.
    file.close();
    for (auto& setting : json["settings"]) {
        if (setting["name"] == "Session") {
            setting["value"] = session.toStdString();
        }
    }
    if (!model.isEmpty()) {
        json["model"] = model.toStdString();
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(json.dump(2)));
}

TEST_F(ReaderConfigPopupButtonTest, AProfileIsSavedAndLoadedBackAfterShowingWhatChanges) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL"}));
    const QString before = readerSession();
    const QString other = before == "2" ? "1" : "2";
    QTemporaryDir folder;
    const QString path = folder.filePath("kestrel.json");

    ui::ScaffoldDialog* scaffold = openDialog();
    ui::ReaderProfileButtons* buttons = profileButtonsOf(contentOf(scaffold), path);
    ASSERT_TRUE(buttons);
    QTest::mouseClick(buttons->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return !messages.messages.isEmpty(); }));
    // Later waits are for a non-empty message list, so they depend on this message having been
    // taken out here.
    EXPECT_EQ(takeMessages(), QStringList{"info: Profile saved to " + path});
    EXPECT_TRUE(QFile::exists(path));
    scaffold->reject();
    // The closed dialog is deleted later, from the event loop. Reopening before that could make
    // openDialog find the old one.
    ASSERT_TRUE(
        test::eventually([&] { return window.findChild<ui::ScaffoldDialog*>() == nullptr; }));

    // The reader already holds the profile's values: nothing to ask, nothing written.
    scaffold = openDialog();
    buttons = profileButtonsOf(contentOf(scaffold), path);
    QTest::mouseClick(buttons->loadButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return !messages.messages.isEmpty(); }));
    EXPECT_EQ(takeMessages(),
              QStringList{"info: The reader already has the settings of this profile"});

    // A changed session is shown first; cancelled, nothing is written.
    editProfile(path, other);
    QTest::mouseClick(buttons->loadButton(), Qt::LeftButton);
    // Turns null when the question is deleted, so the wait for its closing can test it either way.
    QPointer<QDialog> question;
    ASSERT_TRUE(test::eventually([&] {
        question = window.findChild<QDialog*>("questionDialog");
        return question && question->isVisible();
    }));
    auto* text = question->findChild<QLabel*>("questionMessage");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(),
              "Loading the profile changes:\nSession: " + before + " \u2192 " + other);
    // The question opens on its safe button, so that a stray Enter or Space cancels.
    QWidget* cancel = question->findChild<QWidget*>("cancelButton");
    // Asks the window for its focus widget, which does not require the window to be the active
    // one.
    EXPECT_EQ(window.focusWidget(), cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return question.isNull() || !question->isVisible(); }));
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(readerSession(), before);

    // Confirmed: written, told, and the dialog, whose values are outdated now, closes.
    QSignalSpy finished(scaffold, &QDialog::finished);
    QTest::mouseClick(buttons->loadButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] {
        question = window.findChild<QDialog*>("questionDialog");
        return question && question->isVisible();
    }));
    QTest::mouseClick(question->findChild<QWidget*>("confirmButton"), Qt::LeftButton);
    EXPECT_EQ(closedWith(finished), QDialog::Accepted);
    EXPECT_EQ(takeMessages(), QStringList{"info: Profile loaded from " + path});
    EXPECT_EQ(readerSession(), other);
}

TEST_F(ReaderConfigPopupButtonTest, TheLoadQuestionTakesTheKeysAfterTheFileDialog) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL"}));
    const QString before = readerSession();
    // QApplication::focusWidget, used below, is set only while a window of the program is active.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTemporaryDir folder;
    const QString path = folder.filePath("kestrel.json");
    ui::ScaffoldDialog* scaffold = openDialog();
    ui::ReaderProfileButtons* buttons = profileButtonsOf(contentOf(scaffold), path);
    ASSERT_TRUE(buttons);
    QTest::mouseClick(buttons->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return QFile::exists(path); }));
    editProfile(path, before == "2" ? "1" : "2");

    // The real file question this time: a window of its own, answered from the keyboard.
    buttons->setFilePicker(&ui::ReaderProfileButtons::pickWithDialog);
    QTest::mouseClick(buttons->loadButton(), Qt::LeftButton);
    QFileDialog* files = nullptr;
    ASSERT_TRUE(test::eventually([&] {
        files = window.findChild<QFileDialog*>();
        return files != nullptr && files->isVisible();
    }));
    files->selectFile(path);
    // QFileDialog makes accept protected, while it is public in QDialog. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(files)->accept();
    QPointer<QDialog> question;
    ASSERT_TRUE(test::eventually([&] {
        question = window.findChild<QDialog*>("questionDialog");
        return question && question->isVisible();
    }));
    // The file dialog is a separate window, so activation has to return to the main window before
    // the question can receive keys.
    EXPECT_TRUE(test::eventually([&] { return QApplication::activeWindow() == &window; }));
    QWidget* cancel = question->findChild<QWidget*>("cancelButton");
    EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == cancel; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing");
    // Space presses the focused button: the safe one.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(test::eventually([&] { return question.isNull() || !question->isVisible(); }));
    EXPECT_EQ(readerSession(), before);
    scaffold->reject();
}

TEST_F(ReaderConfigPopupButtonTest, AProfileOfAnotherModelIsRefusedWithoutAsking) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL"}));
    QTemporaryDir folder;
    const QString path = folder.filePath("other.json");
    ui::ScaffoldDialog* scaffold = openDialog();
    ui::ReaderProfileButtons* buttons = profileButtonsOf(contentOf(scaffold), path);
    ASSERT_TRUE(buttons);
    QTest::mouseClick(buttons->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return QFile::exists(path); }));
    editProfile(path, "0", "KESTREL_LR");
    // Drops the message of the save, so that the wait below ends on the answer to the load.
    messages.messages.clear();

    QTest::mouseClick(buttons->loadButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return !messages.messages.isEmpty(); }));
    EXPECT_EQ(takeMessages(), QStringList{"error: The profile is for a KESTREL_LR reader and "
                                          "cannot be loaded onto a KESTREL_FL reader"});
    // Checked once the refusal has been reported, when a question would already have been asked.
    // The config dialog stays open, unlike after a successful load.
    EXPECT_EQ(window.findChild<QDialog*>("questionDialog"), nullptr);
    EXPECT_TRUE(scaffold->isVisible());
    scaffold->reject();
}

}  // namespace
}  // namespace tagbench
