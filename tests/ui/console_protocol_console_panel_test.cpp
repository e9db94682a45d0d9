// The protocol console: the dialogue with a simulated reader as the operator sees it, the
// filter and copying, raw commands, the trace switch, and Ctrl+T and the status bar button.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "device/line_tap.h"
#include "integration/services_sim_fixture.h"
#include "services/console/protocol_console.h"
#include "support/eventually.h"
#include "ui/console/protocol_console_model.h"
#include "ui/console/protocol_console_panel.h"
#include "ui/controls/labeled_switch.h"
#include "ui/main/main_layout.h"
#include "ui/main/status_bar.h"

namespace tagbench {
namespace {

using test::becomes;
using test::eventually;

// Builds the console panel on the registry of the services fixture. The panel exists before a test
// body starts but stays hidden until show(), and as a member of the derived class it is destroyed
// before the inherited registry it was given.
class ConsolePanelTest : public test::ServicesSimTest {
protected:
    // Every row the view shows, as "tx LINE" / "rx LINE".
    QStringList shownRows() const {
        // Reads the model the view itself uses, so once the filter field holds text the list has
        // only the rows that pass it, in the order shown. The time is left out because it differs
        // from run to run.
        QStringList rows;
        const QAbstractItemModel* model = panel->view()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            rows << model->index(row, ui::ProtocolConsoleModel::directionColumn).data().toString() +
                        ' ' +
                        model->index(row, ui::ProtocolConsoleModel::lineColumn).data().toString();
        }
        return rows;
    }

    // Feeds lines to the console as if they had been sent or received. Tests that never call
    // connectTo use it too, so the tap has to exist before a reader is connected.
    device::LineTap& tap() { return *connector().lineTap(); }

    std::unique_ptr<ui::ProtocolConsolePanel> panel =
        std::make_unique<ui::ProtocolConsolePanel>(registry);
};

TEST_F(ConsolePanelTest, ShowsEveryLineOnceAFrameAndCountsStreamedLinesPerSecond) {
    panel->show();
    tap().noteSent(QStringLiteral("AT+CINV"));
    tap().noteReceived(QStringLiteral("OK"));
    // Together with the two lines above this makes 302 noted lines, of which the 300 streamed ones
    // should end up as counts instead of rows of their own.
    for (int i = 0; i < 300; ++i) {
        tap().noteReceived(QStringLiteral("+CINV: E200%1").arg(i));
    }
    // Nothing is drawn per line: the rows come with the next frame.
    EXPECT_EQ(panel->view()->model()->rowCount(), 0);
    // Three rows are the least to expect: the command, its OK and one count row. There may be
    // more, since a burst that crosses a second boundary is counted in two rows.
    ASSERT_TRUE(eventually([&] { return panel->view()->model()->rowCount() >= 3; }));
    const QStringList rows = shownRows();
    EXPECT_EQ(rows.mid(0, 2), (QStringList{"tx AT+CINV", "rx OK"}));
    int counted = 0;
    for (const QString& row : rows.mid(2)) {
        ASSERT_TRUE(row.startsWith(QStringLiteral("rx +CINV lines: "))) << row.toStdString();
        // Split at spaces, "rx +CINV lines: 300" has the parts rx, +CINV, lines: and 300, so part
        // 3 is the count.
        counted += row.section(' ', 3, 3).toInt();
    }
    // The sum has to match however the lines were spread over the rows. A smaller total means lost
    // lines, a larger one lines counted twice.
    EXPECT_EQ(counted, 300);
    // Time to the millisecond.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"))
                    .match(panel->view()->model()->index(0, 0).data().toString())
                    .hasMatch());
}

TEST_F(ConsolePanelTest, FilterNarrowsTheRowsAndCopyTakesTheSelectionOrAllShown) {
    panel->show();
    // Two of the three commands contain INVS. The filter is typed in lower case below, so it also
    // has to ignore case.
    for (const char* line : {"AT+INVS?", "AT+PWR?", "AT+INVS=1,0,0"}) {
        tap().noteSent(QString::fromLatin1(line));
    }
    ASSERT_TRUE(becomes([&] { return panel->view()->model()->rowCount(); }, 3));
    QTest::keyClicks(panel->filterField(), QStringLiteral("invs"));
    EXPECT_EQ(shownRows(), (QStringList{"tx AT+INVS?", "tx AT+INVS=1,0,0"}));

    // With nothing selected the text covers all rows that pass the filter, and AT+PWR? is missing
    // from it. Only the end of each line is compared because a varying time comes first.
    QStringList copied = panel->selectedText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 2);
    EXPECT_TRUE(copied[0].endsWith(QStringLiteral("  tx  AT+INVS?"))) << copied[0].toStdString();
    EXPECT_TRUE(copied[1].endsWith(QStringLiteral("  tx  AT+INVS=1,0,0")));

    // The row number counts filtered rows: row 1 is AT+INVS=1,0,0, although it was the third line
    // sent.
    panel->view()->selectRow(1);
    QTest::mouseClick(panel->copyButton(), Qt::LeftButton);
    copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 1);
    EXPECT_TRUE(copied[0].endsWith(QStringLiteral("AT+INVS=1,0,0")));
}

TEST_F(ConsolePanelTest, ARawCommandNeedsAReaderAndPrintableText) {
    services::ProtocolConsole& console = *registry.protocolConsoleProvider();
    QCoro::waitFor(console.sendRawCommand(QStringLiteral("AT+INVS?")));
    // The carriage return would split this text into two commands. No reader is connected here
    // either, yet the message is about the characters, so the text is checked before the
    // connection.
    QCoro::waitFor(console.sendRawCommand(QStringLiteral("AT\rAT+KILL")));
    EXPECT_EQ(takeMessages(), (QStringList{"error: Not connected to a reader",
                                           "error: Only printable ASCII characters can be sent"}));
    // Neither went out, so the warning still stands.
    EXPECT_TRUE(console.rawWarningPending());
    // The field does not take what cannot be sent.
    panel->show();
    // QTest types ASCII only; the accented letter goes in as the key event a keyboard sends.
    QTest::keyClicks(panel->commandField(), QStringLiteral("AT+"));
    QTest::sendKeyEvent(QTest::Click, panel->commandField(), Qt::Key_Eacute,
                        QStringLiteral("\u00e9"), Qt::NoModifier);
    QTest::keyClicks(panel->commandField(), QStringLiteral("X"));
    // The accented letter is dropped on its own: what was typed before it stays, and typing goes
    // on after it.
    EXPECT_EQ(panel->commandField()->text(), QStringLiteral("AT+X"));
}

TEST_F(ConsolePanelTest, ARawCommandAndItsAnswerShowAndTheWarningGoesAfterTheFirst) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_LR"}));
    panel->show();
    // The identification and the configuration load are already in the console.
    ASSERT_TRUE(eventually([&] { return shownRows().contains(QStringLiteral("tx ATI")); }));
    EXPECT_TRUE(panel->rawWarning()->isVisible());

    QTest::keyClicks(panel->commandField(), QStringLiteral("AT+INVS?"));
    QTest::keyClick(panel->commandField(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] {
        const QStringList rows = shownRows();
        // The configuration load may have sent the same command earlier, so the last occurrence is
        // the typed one. The OK is searched only from there on, because an older OK would end the
        // wait too soon.
        const qsizetype sent = rows.lastIndexOf(QStringLiteral("tx AT+INVS?"));
        return sent >= 0 && rows.mid(sent).contains(QStringLiteral("rx OK"));
    })) << shownRows().join('\n').toStdString();
    const QStringList rows = shownRows();
    const qsizetype sent = rows.lastIndexOf(QStringLiteral("tx AT+INVS?"));
    // The answer has to follow its command directly, with no other line between them.
    EXPECT_TRUE(rows.at(sent + 1).startsWith(QStringLiteral("rx +INVS: ")))
        << rows.mid(sent).join('\n').toStdString();
    EXPECT_FALSE(panel->rawWarning()->isVisible());
    EXPECT_TRUE(panel->commandField()->text().isEmpty());

    // A refused command shows its ERROR line and no operator message.
    QCoro::waitFor(registry.protocolConsoleProvider()->sendRawCommand(QStringLiteral("AT+NOPE")));
    // The list's endsWith compares the last row as a whole, so ERROR has to be the newest line in
    // the console.
    EXPECT_TRUE(eventually([&] { return shownRows().endsWith(QStringLiteral("rx ERROR")); }));
    EXPECT_EQ(takeMessages(), QStringList());
}

TEST_F(ConsolePanelTest, TheTraceSwitchWritesTheDialogueWithSecretsMasked) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_LR"}));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    QString suggested;
    // Answers in place of the operator: it notes the file name the panel offers and picks a path
    // in the temporary folder. Both variables are captured by reference and must outlive the pick.
    panel->setFilePicker([&](QString offered) -> QCoro::Task<std::optional<QString>> {
        suggested = offered;
        co_return path;
    });
    panel->show();
    panel->traceSwitch()->switchButton()->click();
    // The path is awaited, so tracing may start some time after the click.
    ASSERT_TRUE(eventually([&] { return registry.protocolConsoleProvider()->tracing(); }));
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("_trace.jsonl"))) << suggested.toStdString();

    services::ProtocolConsole& console = *registry.protocolConsoleProvider();
    QCoro::waitFor(console.sendRawCommand(QStringLiteral("AT+KILL=DEADBEEF,E2003412")));
    panel->traceSwitch()->switchButton()->click();
    // Switching off takes effect within the click. The file is read only after that, when no more
    // lines are added to it.
    EXPECT_FALSE(console.tracing());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    // Started while connected: the reader is known at once.
    EXPECT_TRUE(lines[0].contains("\"hardwareName\":\"KESTREL_LR\"")) << lines[0].constData();
    // Only the first argument of the kill command is masked, with eight asterisks. The second
    // stays readable in the trace.
    EXPECT_TRUE(lines[1].contains("\"dir\": \"tx\", \"line\": \"AT+KILL=********,E2003412\""))
        << lines[1].constData();
    // Searches the whole file, so the masked value may not turn up in an answer or any other entry
    // either.
    for (const QByteArray& line : lines) {
        EXPECT_FALSE(line.contains("DEADBEEF"));
    }
}

TEST_F(ConsolePanelTest, ATraceThatCannotBeWrittenIsToldOnceAndTheSwitchGoesOff) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_LR"}));
    // /dev/full refuses every write, as a full disk does.
    panel->setFilePicker([](QString) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("/dev/full");
    });
    panel->show();
    panel->traceSwitch()->switchButton()->click();
    services::ProtocolConsole& console = *registry.protocolConsoleProvider();
    ASSERT_TRUE(eventually([&] { return console.tracing(); }));

    // Enough lines to need a write before the trace is switched off.
    const QString line(200, QLatin1Char('A'));
    // Ten lines more than the division gives carry the text past the write size even when the
    // division rounds down. With a size of 1000 this would be 5 + 10 = 15 lines, or 3000
    // characters.
    for (qsizetype i = 0; i < services::ProtocolTraceWriter::kWriteBytes / 200 + 10; ++i) {
        tap().noteReceived(line);
    }
    // The failed write ends the trace while the line is being noted. The switch is checked only
    // after the pending events have run.
    EXPECT_FALSE(console.tracing());
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->traceSwitch()->value());
    const QStringList shown = takeMessages();
    ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.first().startsWith("error: Writing the trace file /dev/full failed: "))
        << shown.first().toStdString();
    // Another line and an explicit stop after the failure must not bring a second message.
    tap().noteReceived(line);
    console.stopTrace();
    EXPECT_EQ(takeMessages(), QStringList());
}

TEST(ConsoleToggle, CtrlTAndTheStatusBarButtonShowAndHideTheConsole) {
    // Declared before the registry, so it is in place when the registry is built and goes away
    // after it.
    test::TemporaryDocuments documents;
    services::ServiceRegistry registry;
    ui::MainLayout page(registry);
    page.resize(1050, 650);
    page.show();
    page.activateWindow();
    // Qt delivers a shortcut only in the active window, so Ctrl+T would do nothing without this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ui::ProtocolConsolePanel* panel = page.consolePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());

    QTest::keyClick(&page, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(page.consoleButton()->isChecked());
    // The open panel ends above the status bar and leaves the button in it reachable.
    EXPECT_LT(panel->geometry().bottom(), page.statusBar()->y());
    QTest::keyClick(&page, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(page.consoleButton()->isChecked());

    // The button has to work from the state the shortcut left behind, so both ways share one
    // visibility.
    QTest::mouseClick(page.consoleButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(page.consoleButton()->text(), QStringLiteral("Console"));
    EXPECT_TRUE(page.statusBar()->isAncestorOf(page.consoleButton()));
    QTest::mouseClick(page.consoleButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
}

}  // namespace
}  // namespace tagbench
