// The "Config" button and its dialog with the program's services, connected over TCP to a
// simulated reader on the loopback interface.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "integration/services_sim_fixture.h"
#include "rfid/hf_reader_mode.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/application_directory_notifier.h"
#include "services/inventory/inventory_notifier.h"
#include "ui/config/config_element_value_changer.h"
#include "ui/config/reader_config_dialog.h"
#include "ui/config/reader_config_popup_button.h"
#include "ui/controls/scaffold_dialog.h"

namespace tagbench {
namespace {

constexpr int kAdvancedSettings = 2;

class ReaderConfigPopupButtonTest : public test::ServicesSimTest {
protected:
    ReaderConfigPopupButtonTest() {
        registry.applicationDirectoryProvider()->setApplicationTitle();
        // Created before connecting: its connect hook loads the reader's settings.
        registry.inventoryProvider();
        window.resize(900, 700);
        auto* layout = new QVBoxLayout(&window);
        button = new ReaderConfigPopupButton(registry, &window);
        layout->addWidget(button);
        window.show();
    }

    // Presses the button and returns the dialog it opened.
    ScaffoldDialog* openDialog() {
        QTest::mouseClick(button, Qt::LeftButton);
        ScaffoldDialog* scaffold = window.findChild<ScaffoldDialog*>();
        EXPECT_TRUE(scaffold && scaffold->isVisible());
        return scaffold;
    }

    static ReaderConfigDialog* contentOf(ScaffoldDialog* scaffold) {
        return scaffold ? qobject_cast<ReaderConfigDialog*>(scaffold->content()) : nullptr;
    }

    static void chooseSession(ReaderConfigDialog* dialog, const QString& value) {
        ConfigElementValueChanger* editor = dialog->editor(kAdvancedSettings, "Session");
        ASSERT_TRUE(editor && editor->dropDown());
        QComboBox* box = editor->dropDown();
        const int index = box->findText(value);
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // The session as the reader reports it now.
    QString readerSession() {
        ReaderConfigNotifier* config = registry.readerConfigProvider();
        QCoro::waitFor(config->checkDeviceSettings());
        for (const ConfigElementPtr& element : config->config().value_or(ConfigElementList())) {
            if (element->name == "Session")
                return element->valueText();
        }
        return QStringLiteral("(none)");
    }

    // The code the dialog was closed with; the dialog is gone once the events run.
    static int closedWith(QSignalSpy& finished) {
        if (finished.isEmpty() && !finished.wait(5000))
            return -1;
        return finished.first().first().toInt();
    }

    QWidget window;
    ReaderConfigPopupButton* button;
};

TEST_F(ReaderConfigPopupButtonTest, EnabledOnlyWhileConnectedToAReaderWithKnownConfiguration) {
    EXPECT_EQ(button->text(), "Config");
    EXPECT_FALSE(button->isEnabled()) << "disconnected";
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 5000));
    QCoro::waitFor(registry.connectionProvider()->disconnect());
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(ReaderConfigPopupButtonTest, FollowsWhetherTheConnectedReaderOffersAConfiguration) {
    // An HF reader offers its configuration only in ISO 15693 mode.
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC"}));
    ReaderConfigNotifier* config = registry.readerConfigProvider();
    ASSERT_EQ(config->hfReaderMode(), HfReaderMode::auto_);
    EXPECT_FALSE(button->isEnabled()) << "connected, but nothing to configure";
    QCoro::waitFor(config->setHfReaderMode(HfReaderMode::iso15));
    QCoro::waitFor(config->checkDeviceSettings());
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 5000));

    ScaffoldDialog* scaffold = openDialog();
    ReaderConfigDialog* dialog = contentOf(scaffold);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->tabBar()) << "the HF elements have no category";
    EXPECT_TRUE(dialog->editor(0, "AFI"));
    EXPECT_TRUE(dialog->editor(0, "Radio interface subcarrier"));
    scaffold->reject();
}

TEST_F(ReaderConfigPopupButtonTest, SaveWritesTheEditToTheReaderAndCloses) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL"}));
    const QString before = readerSession();
    ASSERT_NE(before, "2");

    ScaffoldDialog* scaffold = openDialog();
    ReaderConfigDialog* dialog = contentOf(scaffold);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->tabBar());
    EXPECT_EQ(dialog->categories(),
              (QStringList{"Inventory Options", "Antenna/Mux", "Advanced Settings"}));
    chooseSession(dialog, "2");
    QSignalSpy finished(scaffold, &QDialog::finished);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_EQ(closedWith(finished), QDialog::Accepted);
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << messages.errorTexts().join(" | ").toStdString();
    ASSERT_FALSE(messages.messages.isEmpty());
    EXPECT_EQ(messages.messages.last().text, "Reader config set successfully");
    EXPECT_EQ(readerSession(), "2");
}

TEST_F(ReaderConfigPopupButtonTest, ARefusedWriteNamesTheElementAndTheDialogStillCloses) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--fail", "AT+SES="}));
    ScaffoldDialog* scaffold = openDialog();
    ReaderConfigDialog* dialog = contentOf(scaffold);
    ASSERT_TRUE(dialog);
    chooseSession(dialog, "3");
    QSignalSpy finished(scaffold, &QDialog::finished);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_EQ(closedWith(finished), QDialog::Accepted);
    EXPECT_EQ(messages.errorTexts(), QStringList{"Failed to set config Session"});
    for (const OperatorMessage& message : messages.messages)
        EXPECT_NE(message.text, "Reader config set successfully");
}

TEST_F(ReaderConfigPopupButtonTest, ATapOutsideClosesWithoutSaving) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL"}));
    const QString before = readerSession();
    ScaffoldDialog* scaffold = openDialog();
    ReaderConfigDialog* dialog = contentOf(scaffold);
    ASSERT_TRUE(dialog);
    chooseSession(dialog, before == "1" ? "2" : "1");
    ASSERT_FALSE(scaffold->card()->geometry().contains(QPoint(2, 2)));
    QSignalSpy finished(scaffold, &QDialog::finished);
    QTest::mouseClick(scaffold, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(closedWith(finished), QDialog::Rejected);
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(readerSession(), before);
}

}  // namespace
}  // namespace tagbench
