/*
 * Drives the direct connection dialog through its widgets and checks what ends up in its working
 * copy and, after Connect, in the connector. One table test calls the address validator directly;
 * the others share a fixture whose registry supplies the connector, the serial port list and the
 * network device provider. A test stores settings first where it needs them, then either builds a
 * bare popup to read its fields or opens it in a scaffold dialog, whose result arrives as a
 * coroutine task. Dialogs that stay open are rejected and their task awaited before the test ends,
 * and tests that start a connection wait for the connector to settle. Two tests connect to a
 * reader simulator in a process of its own.
 */
#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "device/comm/serial_path.h"
#include "services/connection/reader_device_connector.h"
#include "services/discovery/network_device_provider.h"
#include "services/discovery/serial_port_list.h"
#include "services/service_registry.h"
#include "sim/sim_process.h"
#include "support/eventually.h"
#include "support/recording_message_area.h"
#include "support/temporary_documents.h"
#include "ui/connection/direct_connection_popup.h"
#include "ui/controls/scaffold_dialog.h"

namespace tagbench {
namespace {

TEST(ConnectionAddress, AcceptsIpAddressesAndHostNamesAsTheFieldDoes) {
    struct Case {
        QString text;
        QString message;  // empty: valid
    };
    const QString empty = "Please enter an IP address or URL";
    const QString invalid = "Please enter a valid IP address or URL";
    const QString port = "Please enter a TCP port from 1 to 65535 after the colon";
    // The boundaries come in pairs, such as ports 1 and 65535 accepted against 0 and 65536
    // refused. The twenty-digit port is too large for a 64-bit integer and must still give the
    // port message. A colon with no digits after it counts as an invalid address, not as a port
    // out of range.
    const QList<Case> cases{
        {"", empty},
        {"192.168.0.30", ""},
        {"192.168.0.300", invalid},
        {"0.0.0.0", ""},
        {"255.255.255.255", ""},
        {"256.1.1.1", invalid},
        {"01.2.3.4", invalid},  // no leading zeros
        {"10.0.0", invalid},
        {"1.2.3.4 ", invalid},  // addresses are anchored at the end
        {"https://10.0.0.1", ""},
        {"reader.local", ""},
        {"localhost", ""},
        {"http://www.reader.local", ""},
        {"reader-7.lab.example:10001/x", ""},
        {"reader.local!!", ""},     // host names are not anchored at the end
        {"Reader.local", invalid},  // lower case only
        {"ftp://reader.local", invalid},
        {"-reader.local", invalid},
        // A port after the address; the default port without one.
        {"127.0.0.32:46057", ""},
        {"reader.local:4001", ""},
        {"127.0.0.32:1", ""},
        {"127.0.0.32:65535", ""},
        {"127.0.0.32:0", port},
        {"127.0.0.32:65536", port},
        {"127.0.0.32:99999999999999999999", port},
        {"127.0.0.32:", invalid},
        {":4001", invalid},
        {"256.0.0.1:4001", invalid},
        {"Reader.local:4001", invalid},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::DirectConnectionPopup::validateAddress(c.text), c.message)
            << '"' << c.text.toStdString() << '"';
    }
}

// Each test gets a new instance, so settings stored by one test do not reach the next through the
// registry.
class DirectConnectionPopupTest : public ::testing::Test {
protected:
    services::ReaderDeviceConnector& connector() { return *registry.connectionProvider(); }

    // Builds the popup without a dialog around it, enough for tests that only read or edit fields.
    // Settings have to be stored before this call if the new popup is to show them. The default
    // port 10001 and 115200 baud passed here are the values the tests expect when nothing else
    // applies.
    std::unique_ptr<ui::DirectConnectionPopup> makePopup() {
        return std::make_unique<ui::DirectConnectionPopup>(
            connector(), *registry.serialPortListProvider(), *registry.networkDeviceProvider(),
            10001, device::Baudrate::b115200);
    }

    void storeSettings(const services::ConnectionSettings& settings) {
        // Runs the event loop until the coroutine has finished, so the settings are in place when
        // a test builds its popup on the next line.
        QCoro::waitFor(connector().setConnectionSettings(settings, false));
    }

    // Opens the popup the way the window does, in a full-window dialog.
    ui::DirectConnectionPopup* openInDialog(std::optional<QCoro::Task<int>>& result) {
        auto* popup = new ui::DirectConnectionPopup(connector(), *registry.serialPortListProvider(),
                                                    *registry.networkDeviceProvider(), 10001,
                                                    device::Baudrate::b115200);
        // The task goes into the caller's optional because it completes only when the dialog
        // closes, long after this function has returned.
        result.emplace(ui::showScaffoldDialog(&window, popup));
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }));
        return popup;
    }

    // The order of these members matters: they are destroyed in reverse, so the window goes first,
    // then the message recorder that refers to the registry's provider, then the registry, and the
    // documents last.
    test::TemporaryDocuments documents;
    services::ServiceRegistry registry;
    test::RecordingMessageArea messages{*registry.snackBarProvider()};
    // Parent of the dialogs. It is shown only in the accessibility test, which needs real keyboard
    // focus; elsewhere the dialog becomes visible while this window stays hidden.
    QWidget window;
};

// The stored 9600 baud gives way to the 115200 passed to the constructor, while the stored port
// 4001 survives.
TEST_F(DirectConnectionPopupTest, TheWorkingCopyKeepsTheStoredPortAndTakesTheDefaultBaudRate) {
    storeSettings(
        {device::ConnectionType::tcp, QStringLiteral("10.0.0.5"), 10001, std::nullopt, 9600});
    EXPECT_EQ(makePopup()->addressField()->text(), "10.0.0.5");
    storeSettings(
        {device::ConnectionType::tcp, QStringLiteral("10.0.0.5"), 4001, std::nullopt, 9600});
    // Kept in a variable, unlike the temporary above, because the reference taken next points into
    // the popup.
    auto popup = makePopup();
    const services::ConnectionSettings& copy = popup->workingCopy();
    EXPECT_EQ(copy.connType, device::ConnectionType::tcp);
    EXPECT_EQ(copy.ipAddr, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(copy.ipPort, 4001);
    EXPECT_EQ(copy.baudrate, 115200);
    EXPECT_EQ(popup->portText(), "4001");
    EXPECT_EQ(popup->addressField()->text(), "10.0.0.5:4001");
    EXPECT_TRUE(popup->tcpOption()->isChecked());
    EXPECT_FALSE(popup->serialOption()->isChecked());
    // This popup is not shown, so isVisible() would be false for both sections. isHidden() reports
    // the state of the section itself.
    EXPECT_FALSE(popup->tcpSection()->isHidden());
    EXPECT_TRUE(popup->serialSection()->isHidden());
    // Nothing reaches the connector before "Connect".
    EXPECT_EQ(connector().connectionSettings()->ipPort, 4001);
}

TEST_F(DirectConnectionPopupTest, WithoutStoredSettingsItStartsOnAnEmptyTcpAddress) {
    auto popup = makePopup();
    EXPECT_EQ(popup->workingCopy().connType, device::ConnectionType::tcp);
    // With nothing stored the address is absent, not an empty string, although the field shows
    // empty text in either case.
    EXPECT_FALSE(popup->workingCopy().ipAddr.has_value());
    EXPECT_EQ(popup->addressField()->text(), "");
    EXPECT_EQ(popup->addressField()->placeholderText(), "Please enter an IP address or URL");
    EXPECT_EQ(popup->actionButton()->text(), "Connect");
}

// Follows one field through a chain of edits. The working copy is updated while typing, and text
// that fails validation leaves the last good address in it.
TEST_F(DirectConnectionPopupTest, EditingTheAddressValidatesAndKeepsTheLastValidOne) {
    storeSettings(
        {device::ConnectionType::tcp, QStringLiteral("10.0.0.5"), 10001, std::nullopt, 115200});
    auto popup = makePopup();
    popup->show();
    QLineEdit* field = popup->addressField();
    field->selectAll();
    QTest::keyClicks(field, "192.168.0.30");
    EXPECT_TRUE(popup->addressError()->isHidden());
    EXPECT_EQ(popup->workingCopy().ipAddr, QStringLiteral("192.168.0.30"));
    QTest::keyClicks(field, ":4001");
    EXPECT_EQ(popup->workingCopy().ipAddr, QStringLiteral("192.168.0.30"));
    EXPECT_EQ(popup->workingCopy().ipPort, 4001);
    // Five deletions take away ":4001" and leave the plain address, which puts the port back to
    // the default 10001 instead of keeping the last one typed.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    EXPECT_EQ(popup->workingCopy().ipPort, 10001);
    QTest::keyClick(field, Qt::Key_0);  // 192.168.0.300
    EXPECT_FALSE(popup->addressError()->isHidden());
    EXPECT_EQ(popup->addressError()->text(), "Please enter a valid IP address or URL");
    EXPECT_EQ(popup->workingCopy().ipAddr, QStringLiteral("192.168.0.30"));
    // Empties the field in a single edit. An empty field has its own message, yet the working copy
    // still holds 192.168.0.30.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(popup->addressError()->text(), "Please enter an IP address or URL");
    EXPECT_EQ(popup->workingCopy().ipAddr, QStringLiteral("192.168.0.30"));
}

TEST_F(DirectConnectionPopupTest, AnInvalidAddressKeepsTheDialogOpenOnConnect) {
    std::optional<QCoro::Task<int>> result;
    ui::DirectConnectionPopup* popup = openInDialog(result);
    QTest::keyClicks(popup->addressField(), "Reader");
    // A click on a disabled button is dropped without notice, so the test waits until the button
    // can take it. Otherwise the checks below would pass without Connect having been tried.
    ASSERT_TRUE(::tagbench::test::eventually([&] { return popup->actionButton()->isEnabled(); }));
    QTest::mouseClick(popup->actionButton(), Qt::LeftButton);
    // Lets events queued by the click run, so that a dialog about to close would have its result
    // ready by the next line.
    QApplication::processEvents();
    EXPECT_FALSE(result->isReady());
    EXPECT_EQ(popup->addressError()->text(), "Please enter a valid IP address or URL");
    EXPECT_FALSE(connector().connectionSettings().has_value());
    // Closing the dialog by hand completes the task, which can then be awaited before the fixture
    // is torn down.
    ui::ScaffoldDialog::of(popup)->reject();
    EXPECT_EQ(QCoro::waitFor(*result), QDialog::Rejected);
}

TEST_F(DirectConnectionPopupTest, ChoosingSerialRescansEachTimeAndWithoutAPortConnectDoesNothing) {
    services::SerialPortList& ports = *registry.serialPortListProvider();
    // The expectations below describe an empty port list, which a machine with a matching port
    // attached cannot give.
    if (!ports.ports().isEmpty()) {
        GTEST_SKIP() << "this machine has a reader's serial port";
    }
    std::optional<QCoro::Task<int>> result;
    ui::DirectConnectionPopup* popup = openInDialog(result);
    // Created after the dialog has opened, so it counts only the scans caused by the clicks below.
    // The signal is expected even when a scan leaves the list as empty as before.
    QSignalSpy scans(&ports, &services::SerialPortList::changed);
    QTest::mouseClick(popup->serialOption(), Qt::LeftButton);
    EXPECT_EQ(scans.count(), 1);
    EXPECT_EQ(popup->workingCopy().connType, device::ConnectionType::serial);
    EXPECT_TRUE(popup->tcpSection()->isHidden());
    EXPECT_FALSE(popup->serialSection()->isHidden());
    EXPECT_FALSE(popup->noSerialPortLabel()->isHidden());
    EXPECT_EQ(popup->noSerialPortLabel()->text(), "no serial port");
    // The box stays, empty, for a typed device path.
    EXPECT_FALSE(popup->serialPortBox()->isHidden());
    EXPECT_TRUE(popup->serialPortBox()->isEditable());
    EXPECT_EQ(popup->serialPortBox()->currentText(), "");

    QTest::mouseClick(popup->tcpOption(), Qt::LeftButton);
    EXPECT_EQ(popup->workingCopy().connType, device::ConnectionType::tcp);
    QTest::mouseClick(popup->serialOption(), Qt::LeftButton);
    // Going to TCP and back adds exactly one scan: choosing serial again repeats it, and choosing
    // TCP causes none.
    EXPECT_EQ(scans.count(), 2);

    ASSERT_TRUE(::tagbench::test::eventually([&] { return popup->actionButton()->isEnabled(); }));
    QTest::mouseClick(popup->actionButton(), Qt::LeftButton);
    QApplication::processEvents();
    // With an empty path Connect neither closes the dialog nor stores settings, and no connection
    // attempt starts.
    EXPECT_FALSE(result->isReady());
    EXPECT_EQ(connector().connectionState(), services::DeviceConnectionState::disconnected);
    EXPECT_FALSE(connector().connectionSettings().has_value());
    ui::ScaffoldDialog::of(popup)->reject();
    QCoro::waitFor(*result);
}

TEST_F(DirectConnectionPopupTest, TheTypeFollowsItsButtonHoweverItIsChecked) {
    std::optional<QCoro::Task<int>> result;
    ui::DirectConnectionPopup* popup = openInDialog(result);
    ASSERT_TRUE(popup->tcpOption()->isChecked());
    // A screen reader's toggle action checks the button without a click.
    popup->serialOption()->setChecked(true);
    EXPECT_EQ(popup->workingCopy().connType, device::ConnectionType::serial);
    EXPECT_FALSE(popup->serialSection()->isHidden());
    EXPECT_TRUE(popup->tcpSection()->isHidden());
    popup->tcpOption()->setChecked(true);
    // The two buttons exclude each other, so checking TCP also has to clear serial.
    EXPECT_FALSE(popup->serialOption()->isChecked());
    EXPECT_EQ(popup->workingCopy().connType, device::ConnectionType::tcp);
    EXPECT_FALSE(popup->tcpSection()->isHidden());
    ui::ScaffoldDialog::of(popup)->reject();
    QCoro::waitFor(*result);
}

TEST_F(DirectConnectionPopupTest, ATypedDevicePathIsCheckedOnConnectThenSavedAndShownAgain) {
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString regularFile = files.path() + QStringLiteral("/not-a-tty");
    {
        // Opening for writing creates the file, and the end of this scope closes it, leaving an
        // empty regular file.
        QFile file(regularFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString typed;
        QString message;
    };
    // The second path lies below a regular file, which the system reports as "not a directory"
    // rather than "no such file"; the operator is still told that the path does not exist. The
    // last two exist but are a file and a directory, so they get the other message.
    const QList<Case> refused = {
        {"/dev/ttyNOWHERE7", "No serial port at /dev/ttyNOWHERE7: the path does not exist"},
        {regularFile + "/x", "No serial port at " + regularFile + "/x: the path does not exist"},
        {regularFile, "No serial port at " + regularFile + ": not a character device"},
        {files.path(), "No serial port at " + files.path() + ": not a character device"},
    };
    std::optional<QCoro::Task<int>> result;
    ui::DirectConnectionPopup* popup = openInDialog(result);
    QTest::mouseClick(popup->serialOption(), Qt::LeftButton);
    ASSERT_TRUE(::tagbench::test::eventually([&] { return popup->actionButton()->isEnabled(); }));
    QLineEdit* path = popup->serialPortBox()->lineEdit();
    // An combo box has a line edit only while it is editable; otherwise this pointer is null.
    ASSERT_NE(path, nullptr);
    for (const Case& c : refused) {
        SCOPED_TRACE(c.typed.toStdString());
        // Clearing the path also hides the previous error, as checked after the loop, so the
        // message found below belongs to this round's click.
        path->clear();
        QTest::keyClicks(path, c.typed);
        EXPECT_EQ(popup->typedSerialPort(), c.typed);
        QTest::mouseClick(popup->actionButton(), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(result->isReady());
        EXPECT_FALSE(popup->serialPortError()->isHidden());
        EXPECT_EQ(popup->serialPortError()->text(), c.message);
        EXPECT_FALSE(connector().connectionSettings().has_value());
    }
    path->clear();
    EXPECT_TRUE(popup->serialPortError()->isHidden());

    // A character device passes; the connection itself then fails, as the port is no serial line.
    // Enter in the path connects, as anywhere in the dialog.
    QTest::keyClicks(path, QStringLiteral(" /dev/null "));
    QTest::keyClick(path, Qt::Key_Return);
    // The dialog is accepted once the path has passed its check, without waiting for the
    // connection to succeed. The failure comes later as a message.
    EXPECT_EQ(QCoro::waitFor(*result), QDialog::Accepted);
    ASSERT_TRUE(connector().connectionSettings().has_value());
    EXPECT_EQ(connector().connectionSettings()->connType, device::ConnectionType::serial);
    EXPECT_EQ(connector().connectionSettings()->serialPort, QStringLiteral("/dev/null"));
    ASSERT_TRUE(::tagbench::test::eventually(
        [&] { return messages.errorTexts().contains(QStringLiteral("Could not connect")); }));
    // Waits for the attempt to end, so that it is not still running when the next popup is built
    // and the fixture is destroyed.
    ASSERT_TRUE(::tagbench::test::becomes([&] { return connector().connectionState(); },
                                          services::DeviceConnectionState::disconnected));

    // The next dialog shows it as typed.
    auto again = makePopup();
    EXPECT_EQ(again->typedSerialPort(), QStringLiteral("/dev/null"));
    EXPECT_EQ(again->serialPortBox()->currentText(), "/dev/null");
    EXPECT_TRUE(again->serialOption()->isChecked());
}

TEST_F(DirectConnectionPopupTest, APathLongerThanAnyDevicePathIsRefused) {
    std::optional<QCoro::Task<int>> result;
    ui::DirectConnectionPopup* popup = openInDialog(result);
    QTest::mouseClick(popup->serialOption(), Qt::LeftButton);
    ASSERT_TRUE(::tagbench::test::eventually([&] { return popup->actionButton()->isEnabled(); }));
    // The five characters of "/dev/" come on top of kMaxSerialPathBytes more, so the path is five
    // bytes over that constant whatever its value. Setting the text at once avoids thousands of
    // key events.
    popup->serialPortBox()->setEditText(QStringLiteral("/dev/") +
                                        QString(device::kMaxSerialPathBytes, QLatin1Char('x')));
    QTest::mouseClick(popup->actionButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(result->isReady());
    // The path does not exist either, so this message also shows that the length is judged before
    // existence.
    EXPECT_EQ(popup->serialPortError()->text(), "Serial port path longer than 4095 bytes");
    ui::ScaffoldDialog::of(popup)->reject();
    QCoro::waitFor(*result);
}

// A screen reader or form filler sets the field's text without typing it; Enter in the field then
// connects (it pressed "Scan Devices" before) with that address.
TEST_F(DirectConnectionPopupTest, AnAddressSetThroughAccessibilityIsUsedAndEnterConnects) {
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    // QApplication::focusWidget() returns null while no window of the application is active, so
    // the focus check below depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::optional<QCoro::Task<int>> result;
    ui::DirectConnectionPopup* popup = openInDialog(result);
    ASSERT_TRUE(::tagbench::test::eventually([&] { return popup->actionButton()->isEnabled(); }));
    EXPECT_EQ(QApplication::focusWidget(), popup->addressField());

    // Qt owns the returned interface, so the test must not delete it.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(popup->addressField());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(QAccessible::Name), "IP Address/URL");
    // Nobody listens there: the attempt fails at once, and only the settings matter here.
    field->setText(QAccessible::Value, QStringLiteral("127.0.0.78"));
    EXPECT_EQ(popup->workingCopy().ipAddr, QStringLiteral("127.0.0.78"));

    QTest::keyClick(popup->addressField(), Qt::Key_Return);
    EXPECT_EQ(QCoro::waitFor(*result), QDialog::Accepted);
    ASSERT_TRUE(connector().connectionSettings().has_value());
    EXPECT_EQ(connector().connectionSettings()->ipAddr, QStringLiteral("127.0.0.78"));
    // The refused attempt ends with its message; until then it would disturb the next test.
    ASSERT_TRUE(::tagbench::test::eventually([&] {
        // The negative lookahead drops texts that begin with "Network discovery", which have
        // nothing to do with the connection. Any other error ends the wait.
        return !messages.errorTexts()
                    .filter(QRegularExpression("^(?!Network discovery)"))
                    .isEmpty();
    }));
    ASSERT_TRUE(::tagbench::test::becomes([&] { return connector().connectionState(); },
                                          services::DeviceConnectionState::disconnected));
}

// The simulator listens on the default port, on a loopback address of its own.
constexpr auto kSimAddress = "127.0.0.77";

// Needs a live connection before the dialog opens, so that there is something to disconnect. The
// settings stored after connecting differ in port and baud rate, which shows where the applied
// values come from.
TEST_F(DirectConnectionPopupTest, OpeningDisconnectsAndConnectAppliesTheSettingsAndConnects) {
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "KESTREL_LR", "--tcp", QString(kSimAddress) + ":10001"}));
    storeSettings({device::ConnectionType::tcp, QString(kSimAddress), 10001, std::nullopt, 115200});
    QCoro::waitFor(connector().connect());
    ASSERT_EQ(connector().connectionState(), services::DeviceConnectionState::connected);
    // A stored port that differs is shown with the address; the plain address typed over it
    // gets the default port.
    storeSettings({device::ConnectionType::tcp, QString(kSimAddress), 4001, std::nullopt, 9600});

    QStringList buttonTexts;
    std::optional<QCoro::Task<int>> result;
    ui::DirectConnectionPopup* popup = openInDialog(result);
    // "Disconnecting..." is on the button only for a short time, so its text is recorded at each
    // change instead of polled. Passing the popup as context ends the connection when the popup is
    // destroyed.
    QObject::connect(&connector(), &services::ReaderDeviceConnector::changed, popup,
                     [&] { buttonTexts << popup->actionButton()->text(); });
    ASSERT_TRUE(::tagbench::test::becomes([&] { return connector().connectionState(); },
                                          services::DeviceConnectionState::disconnected));
    EXPECT_TRUE(buttonTexts.contains("Disconnecting...")) << buttonTexts.join(',').toStdString();
    EXPECT_EQ(popup->actionButton()->text(), "Connect");
    EXPECT_TRUE(popup->actionButton()->isEnabled());
    EXPECT_EQ(popup->addressField()->text(), QString(kSimAddress) + ":4001");
    popup->addressField()->setText(QString(kSimAddress));

    QTest::mouseClick(popup->actionButton(), Qt::LeftButton);
    EXPECT_EQ(QCoro::waitFor(*result), QDialog::Accepted);
    // Stored were port 4001 and 9600 baud. Typing the address without a port gives 10001, and the
    // baud rate is the 115200 given to the popup.
    const services::ConnectionSettings applied{device::ConnectionType::tcp, QString(kSimAddress),
                                               10001, std::nullopt, 115200};
    EXPECT_EQ(connector().connectionSettings(), applied);
    // Acceptance only starts the connection, so reaching the connected state gets its own wait of
    // up to five seconds.
    ASSERT_TRUE(::tagbench::test::becomes([&] { return connector().connectionState(); },
                                          services::DeviceConnectionState::connected, 5000));
    QCoro::waitFor(connector().disconnect());
    // Only discovery may complain here: no Avahi daemon serves this test.
    const QStringList errors =
        messages.errorTexts().filter(QRegularExpression("^(?!Network discovery)"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DirectConnectionPopupTest, AnAddressWithAPortConnectsThereAndTheDialogShowsItAgain) {
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "KESTREL_LR"}));
    // The port is known only once the simulator runs, so the address is put together here.
    const QString typed = QStringLiteral("127.0.0.1:%1").arg(sim.port());
    std::optional<QCoro::Task<int>> result;
    ui::DirectConnectionPopup* popup = openInDialog(result);
    popup->addressField()->setText(typed);
    ASSERT_TRUE(popup->addressError()->isHidden()) << popup->addressError()->text().toStdString();
    QTest::mouseClick(popup->actionButton(), Qt::LeftButton);
    EXPECT_EQ(QCoro::waitFor(*result), QDialog::Accepted);
    const services::ConnectionSettings applied{device::ConnectionType::tcp,
                                               QStringLiteral("127.0.0.1"), int(sim.port()),
                                               std::nullopt, 115200};
    EXPECT_EQ(connector().connectionSettings(), applied);
    ASSERT_TRUE(::tagbench::test::becomes([&] { return connector().connectionState(); },
                                          services::DeviceConnectionState::connected, 5000));
    QCoro::waitFor(connector().disconnect());
    // A new popup rebuilds the text from the stored address and port. This gives back what was
    // typed for a port other than 10001; the default would be shown without its suffix.
    EXPECT_EQ(makePopup()->addressField()->text(), typed);
}

}  // namespace
}  // namespace tagbench
