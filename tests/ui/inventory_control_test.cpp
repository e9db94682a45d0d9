// The inventory panel against a simulated UHF reader: what the operator sees before and after
// connecting, the filter and its highlighting, selecting a line, "Clear", the column chips, and
// the export / logging button with its folder dialog and the "Cont. Logging" switch.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "integration/services_sim_fixture.h"
#include "rfid/epc_decoder.h"
#include "rfid/inventory_result.h"
#include "support/eventually.h"
#include "ui/controls/labeled_switch.h"
#include "ui/controls/text_highlighter.h"
#include "ui/inventory/inventory_cell_delegate.h"
#include "ui/inventory/inventory_control.h"
#include "ui/inventory/inventory_filter_proxy.h"
#include "ui/inventory/inventory_table.h"
#include "ui/inventory/inventory_table_model.h"
#include "ui/inventory/table_header_selector.h"

namespace tagbench::test {
namespace {

class InventoryControlTest : public ServicesSimTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        panel = std::make_unique<ui::InventoryControl>(registry);
        panel->resize(900, 600);
        panel->show();
    }

    void TearDown() override {
        panel.reset();
        ServicesSimTest::TearDown();
    }

    ui::InventoryTable& table() { return *panel->table(); }

    QStringList tableKeys() {
        QStringList keys;
        for (int line = 0; line < table().lineCount(); ++line) {
            keys << table().rowInLine(line)->tagKey();
        }
        return keys;
    }

    QStringList serviceKeys() {
        QStringList keys;
        for (const rfid::InventoryResultPtr& row : inventory().results()) {
            keys << row->tagKey();
        }
        return keys;
    }

    // The folder dialog the panel opened, once it is on screen.
    QFileDialog* openedDialog() {
        QFileDialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                for (QFileDialog* candidate : panel->findChildren<QFileDialog*>()) {
                    if (candidate->isVisible()) {
                        dialog = candidate;
                    }
                }
                return dialog != nullptr;
            },
            5000);
        return shown ? dialog : nullptr;
    }

    void chooseFolder(const QString& path) {
        QFileDialog* dialog = openedDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Select save location");
        dialog->setDirectory(path);
        QMetaObject::invokeMethod(dialog, "accept");
    }

    QStringList csvFiles() {
        return QDir(folder.path()).entryList({"*.csv"}, QDir::Files, QDir::Name);
    }

    QTemporaryDir folder;
    std::unique_ptr<ui::InventoryControl> panel;
};

TEST_F(InventoryControlTest, WithoutAReaderOnlyExportIsOffered) {
    EXPECT_FALSE(panel->filterField()->isEnabled());
    EXPECT_EQ(panel->filterField()->placeholderText(), "Filter");
    EXPECT_FALSE(panel->headerSelector()->isEnabled());
    EXPECT_EQ(panel->headerSelector()->toolTip(), "Change table view");
    EXPECT_FALSE(panel->clearButton()->isEnabled());
    EXPECT_TRUE(panel->exportButton()->isEnabled());
    EXPECT_EQ(panel->exportButton()->text(), "Export");
    EXPECT_EQ(table().shownColumnNames(), QStringList());
    EXPECT_EQ(panel->contLoggingSwitch()->value(), false);
}

TEST_F(InventoryControlTest, TableFollowsTheInventoryWithFilterSelectionAndClear) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--tags", "6"}));
    ASSERT_TRUE(eventually([&] { return panel->filterField()->isEnabled(); }));
    EXPECT_TRUE(panel->headerSelector()->isEnabled());
    // The antenna column joins once the reader's antennas are known.
    ASSERT_TRUE(becomes([&] { return table().shownColumnNames(); },
                        (QStringList{"EPC", "Timestamp", "Last Antenna", "Count"})));
    EXPECT_FALSE(panel->clearButton()->isEnabled());

    QCoro::waitFor(inventory().inventory());
    QCoro::waitFor(inventory().muxInventory());
    ASSERT_EQ(inventory().results().size(), 6);
    ASSERT_TRUE(becomes([&] { return tableKeys(); }, serviceKeys()));
    EXPECT_TRUE(panel->clearButton()->isEnabled());

    // A lower-case filter finds the upper-case EPC and marks the matching characters.
    const QString epc = inventory().results()[4]->tagKey();
    const QString typed = epc.right(10).toLower();
    QTest::keyClicks(panel->filterField(), typed);
    ASSERT_TRUE(becomes([&] { return tableKeys(); }, QStringList{epc}));
    auto* delegate = static_cast<ui::InventoryCellDelegate*>(table().itemDelegate());
    EXPECT_EQ(delegate->pattern(), typed);
    const QList<ui::TextRun> runs =
        ui::highlightRuns(table().proxy()->index(0, 0).data().toString(), delegate->pattern());
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1], (ui::TextRun{epc.right(10), true}));

    // Tapping the only line selects the row it shows, and the line is drawn selected.
    const QRect line = table().visualRect(table().proxy()->index(0, 1));
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, line.center());
    ASSERT_NE(inventory().selectedResult(), nullptr);
    EXPECT_EQ(inventory().selectedResult(), inventory().results()[4]);
    ASSERT_TRUE(eventually([&] {
        return table().proxy()->index(0, 0).data(ui::InventoryTableModel::SelectedRole).toBool();
    }));

    // The filter survives a disconnect; the table and the columns do not.
    panel->filterField()->clear();
    QTest::mouseClick(panel->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(inventory().results().isEmpty());
    ASSERT_TRUE(becomes([&] { return table().lineCount(); }, 0));
    ASSERT_TRUE(eventually([&] { return !panel->clearButton()->isEnabled(); }));
    QTest::keyClicks(panel->filterField(), "e2");
    QCoro::waitFor(connector().disconnect());
    ASSERT_TRUE(eventually([&] { return !panel->filterField()->isEnabled(); }));
    EXPECT_EQ(panel->filterField()->text(), "e2");
    EXPECT_TRUE(becomes([&] { return table().shownColumnNames(); }, QStringList()));
}

TEST_F(InventoryControlTest, ChipsChooseTheShownColumnsInTheirUsualOrder) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--tags", "2"}));
    QCoro::waitFor(inventory().inventory());
    ui::TableHeaderSelector* selector = panel->headerSelector();
    ASSERT_TRUE(becomes([&] { return selector->chips().size(); }, 8));
    QTest::mouseClick(selector, Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return selector->popup()->isVisible(); }));
    // 48 pixels below the button (the menu may move sideways to stay on the screen).
    EXPECT_EQ(selector->popup()->pos().y(),
              selector->mapToGlobal(QPoint(0, ui::TableHeaderSelector::kMenuOffset)).y());

    // Every column is offered; all but the optional ones are shown from the start.
    const QStringList optional{"Decoded", "First seen", "Ant 1", "Ant 2"};
    QStringList labels;
    for (QAbstractButton* chip : selector->chips()) {
        labels << chip->text();
        EXPECT_EQ(chip->isChecked(), !optional.contains(chip->text()))
            << chip->text().toStdString();
    }
    EXPECT_EQ(labels, (QStringList{"EPC", "Decoded", "First seen", "Timestamp", "Last Antenna",
                                   "Count", "Ant 1", "Ant 2"}));

    // Every chip off: a table without columns, whose rows remain as empty lines.
    for (QAbstractButton* chip : selector->chips()) {
        if (chip->isChecked()) {
            QTest::mouseClick(chip, Qt::LeftButton);
        }
    }
    EXPECT_TRUE(inventory().selectedHeaders().isEmpty());
    ASSERT_TRUE(becomes([&] { return table().shownColumnNames(); }, QStringList()));
    EXPECT_EQ(table().lineCount(), inventory().results().size());
    EXPECT_TRUE(selector->popup()->isVisible());

    // Chosen in another order, the columns come back in their usual places.
    QTest::mouseClick(selector->chips()[5], Qt::LeftButton);
    QTest::mouseClick(selector->chips()[0], Qt::LeftButton);
    ASSERT_TRUE(becomes([&] { return table().shownColumnNames(); }, (QStringList{"EPC", "Count"})));
    EXPECT_EQ(selector->workingCopy().size(), 2);
    EXPECT_EQ(selector->workingCopy().first()->name, "EPC");
    EXPECT_TRUE(selector->chips()[0]->isChecked());
    EXPECT_FALSE(selector->chips()[1]->isChecked());
}

TEST_F(InventoryControlTest, DecodedColumnShowsTheIdentityAndTheFilterFindsIt) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--tags", "12"}));
    // Over every antenna, so that all the tags are in the table.
    QCoro::waitFor(inventory().muxInventory());
    ASSERT_EQ(inventory().results().size(), 12);
    ui::TableHeaderSelector* selector = panel->headerSelector();
    ASSERT_TRUE(becomes([&] { return selector->chips().size(); }, 8));
    QTest::mouseClick(selector, Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return selector->popup()->isVisible(); }));
    QTest::mouseClick(selector->chips()[1], Qt::LeftButton);
    ASSERT_TRUE(becomes([&] { return table().shownColumnNames(); },
                        (QStringList{"EPC", "Decoded", "Timestamp", "Last Antenna", "Count"})));

    // The simulated EPCs carry the SGTIN-96 header with random fields: some decode, some hold
    // numbers too large for their digits and stay empty.
    QString decodable;
    int empty = 0;
    for (int row = 0; row < table().proxy()->rowCount(); ++row) {
        const QString epc = table().proxy()->index(row, 0).data().toString();
        const QString decoded = table().proxy()->index(row, 1).data().toString();
        EXPECT_EQ(decoded, rfid::decodeEpcUri(epc)) << epc.toStdString();
        if (decoded.isEmpty()) {
            ++empty;
        } else {
            EXPECT_TRUE(decoded.startsWith("urn:epc:id:sgtin:")) << decoded.toStdString();
            decodable = epc;
        }
    }
    ASSERT_FALSE(decodable.isEmpty());

    // The serial of the URI is not written in the EPC's hex, yet the filter finds its row.
    const QString uri = rfid::decodeEpcUri(decodable);
    QTest::keyClicks(panel->filterField(), uri.section(u'.', 1));
    ASSERT_TRUE(becomes([&] { return tableKeys(); }, QStringList{decodable}));
}

TEST_F(InventoryControlTest, ExportAsksForAFolderAndWritesEveryRow) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--tags", "4"}));
    QCoro::waitFor(inventory().muxInventory());
    // The table's filter and sort do not reach the file.
    QTest::keyClicks(panel->filterField(), "zzz");
    ASSERT_TRUE(becomes([&] { return table().lineCount(); }, 0));

    // Cancelled: nothing written, nothing said.
    QTest::mouseClick(panel->exportButton(), Qt::LeftButton);
    // The panel deletes the dialog once it has its answer.
    const QPointer<QFileDialog> dialog = openedDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(eventually([&] { return !dialog || !dialog->isVisible(); }));
    EXPECT_TRUE(csvFiles().isEmpty());
    EXPECT_TRUE(messages.messages.isEmpty());

    QTest::mouseClick(panel->exportButton(), Qt::LeftButton);
    chooseFolder(folder.path());
    ASSERT_TRUE(becomes([&] { return csvFiles().size(); }, 1));
    QFile file(folder.filePath(csvFiles().first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    EXPECT_EQ(lines.first(), "EPC,Timestamp,Last Antenna,Count");
    EXPECT_EQ(lines.size(), 1 + 4);
    ASSERT_TRUE(becomes([&] { return messages.messages.size(); }, 1));
    EXPECT_TRUE(messages.messages.first().text.startsWith("Successfully exported data to "));
}

TEST_F(InventoryControlTest, ContLoggingSwitchTurnsTheButtonIntoStartAndStopLogging) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--tags", "3"}));
    ui::LabeledSwitch* logSwitch = panel->contLoggingSwitch();
    QPushButton* button = panel->exportButton();

    QTest::mouseClick(logSwitch->switchButton(), Qt::LeftButton);
    EXPECT_TRUE(inventory().isContLoggingEnabled());
    ASSERT_TRUE(becomes([&] { return button->text(); }, QString("Start logging")));

    QTest::mouseClick(button, Qt::LeftButton);
    chooseFolder(folder.path());
    ASSERT_TRUE(eventually([&] { return inventory().isContLoggingRunning(); }));
    ASSERT_TRUE(becomes([&] { return button->text(); }, QString("Stop logging")));
    EXPECT_FALSE(logSwitch->isEnabled());
    // While logging runs the switch cannot be turned off.
    QTest::mouseClick(logSwitch->switchButton(), Qt::LeftButton);
    EXPECT_TRUE(inventory().isContLoggingEnabled());
    EXPECT_TRUE(logSwitch->value());

    // Every batch rewrites the file.
    QCoro::waitFor(inventory().inventory());
    QCoro::waitFor(inventory().csvLogSettled());
    ASSERT_EQ(csvFiles().size(), 1);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(inventory().isContLoggingRunning());
    ASSERT_TRUE(becomes([&] { return button->text(); }, QString("Start logging")));
    EXPECT_TRUE(logSwitch->isEnabled());
    EXPECT_EQ(messages.messages.last().text, "Logging stopped.");

    // Switched off again, the button exports once more.
    QTest::mouseClick(logSwitch->switchButton(), Qt::LeftButton);
    EXPECT_FALSE(inventory().isContLoggingEnabled());
    ASSERT_TRUE(becomes([&] { return button->text(); }, QString("Export")));
}

}  // namespace
}  // namespace tagbench::test
