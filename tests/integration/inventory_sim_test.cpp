// The inventory service as the program wires it, against simulated UHF and HF readers over TCP on
// the loopback interface: columns after connect, every inventory kind merged into one table, the
// tag rate, CSV export and logging, HF tag types and the preparation for tag operations.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "integration/services_sim_fixture.h"
#include "reader/hf_reader.h"
#include "reader/settings/hf_reader_settings.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/inventory/inventory_notifier.h"
#include "services/inventory/tag_operation_preparation.h"
#include "support/eventually.h"
#include "support/qstring_printer.h"

namespace tagbench::test {
namespace {

constexpr int kRate = 300;

class InventorySimTest : public ServicesSimTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        inventory().setFolderPicker(
            [this](QString, QString) -> QCoro::Task<std::optional<QString>> {
                co_return folder.path();
            });
    }

    QStringList columns() {
        QStringList names;
        for (const rfid::TableHeaderElementPtr& header : inventory().availableHeaders()) {
            names << header->name;
        }
        return names;
    }

    // Tag key and count of every row, in table order.
    QStringList rows() {
        QStringList texts;
        for (const rfid::InventoryResultPtr& row : inventory().results()) {
            texts << row->tagKey() + " x" + QString::number(row->count);
        }
        return texts;
    }

    int sightings() {
        int sum = 0;
        for (const rfid::InventoryResultPtr& row : inventory().results()) {
            sum += row->count;
        }
        return sum;
    }

    static QString contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Every line of a CSV file but the header.
    static QStringList dataLines(const QString& path) {
        QStringList lines = contentOf(path).split('\n');
        lines.removeFirst();
        lines.removeAll(QString());
        return lines;
    }

    // The first cells (EPC or UID) of a file's data lines.
    static QSet<QString> keysIn(const QString& path) {
        QSet<QString> keys;
        for (const QString& line : dataLines(path)) {
            keys.insert(line.section(',', 0, 0));
        }
        return keys;
    }

    QSet<QString> keysInTable() {
        QSet<QString> keys;
        for (const rfid::InventoryResultPtr& row : inventory().results()) {
            keys.insert(row->tagKey());
        }
        return keys;
    }

    QString newestCsv() {
        const QFileInfoList files =
            QDir(folder.path()).entryInfoList({"*.csv"}, QDir::Files, QDir::Time);
        return files.isEmpty() ? QString() : files.first().filePath();
    }

    QTemporaryDir folder;
};

TEST_F(InventorySimTest, UhfInventoriesMergeIntoOneTableAndReachTheCsvFiles) {
    // Two antennas, three tags each.
    ASSERT_TRUE(
        connectTo({"--model", "KESTREL_FL", "--tags", "6", "--rate", QString::number(kRate)}));
    EXPECT_EQ(columns(), (QStringList{"EPC", "Decoded", "First seen", "Timestamp", "Last Antenna",
                                      "Count", "Ant 1", "Ant 2"}));
    // One switch at a time: the reader takes one command at a time.
    for (auto flip : {&services::ReaderConfigNotifier::setWithTid,
                      &services::ReaderConfigNotifier::setWithRssi}) {
        QSignalSpy configChanges(&config(), &services::ReaderConfigNotifier::changed);
        (config().*flip)(true);
        // Once for the switch, once more when the reader has taken it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return configChanges.count() >= 2; }, 5000));
    }
    EXPECT_EQ(columns(),
              (QStringList{"EPC", "Decoded", "TID", "RSSI", "RSSI min", "RSSI mean", "RSSI max",
                           "First seen", "Timestamp", "Last Antenna", "Count", "Ant 1", "Ant 2"}));

    QCoro::waitFor(inventory().inventory());
    ASSERT_EQ(inventory().results().size(), 3);
    const QStringList antennaOne = rows();
    QCoro::waitFor(inventory().muxInventory());
    ASSERT_EQ(inventory().results().size(), 6);
    // The tags of antenna 1 were seen again and kept their places.
    EXPECT_EQ(rows().mid(0, 3), QStringList(antennaOne).replaceInStrings(" x1", " x2"));
    QCoro::waitFor(inventory().inventoryReport());
    EXPECT_EQ(sightings(), 3 * 2 + 3 + 6);
    for (const rfid::InventoryResultPtr& row : inventory().results()) {
        const auto& uhf = static_cast<const rfid::UhfInventoryResult&>(*row);
        EXPECT_TRUE(uhf.tag.tid.startsWith("E2801160")) << uhf.toString().toStdString();
        EXPECT_LT(uhf.tag.rssi, -30);
        EXPECT_TRUE(uhf.lastAntenna == 1 || uhf.lastAntenna == 2);
    }

    // Export: every column, every row in first-sighting order.
    QCoro::waitFor(inventory().exportToCsv());
    const QString exported = newestCsv();
    ASSERT_FALSE(exported.isEmpty());
    EXPECT_TRUE(exported.endsWith("_reader-data.csv"));
    EXPECT_TRUE(contentOf(exported).startsWith("EPC,TID,RSSI,Timestamp,Last Antenna,Count\n"));
    QStringList exportedKeys;
    for (const QString& line : dataLines(exported)) {
        exportedKeys << line.section(',', 0, 0) + " x" + line.section(',', 5, 5);
    }
    EXPECT_EQ(exportedKeys, rows());
    ASSERT_TRUE(QFile::remove(exported));

    // Logging during a continuous inventory. The rate is the sightings of the last whole second
    // in which batches came: after every batch it is the sum of a run of batches that ends right
    // before the current second's first one and starts no earlier than the previous change of
    // the rate (earlier seconds are never added up). Checked on the batches themselves, as they
    // come, so a loaded machine that delivers fewer or later batches changes nothing.
    QCoro::waitFor(inventory().startCsvLogging());
    ASSERT_TRUE(inventory().isContLoggingRunning());
    const int before = sightings();
    std::vector<int> batches;  // sightings of each batch, in order
    std::vector<int> rates;    // the rate right after each batch
    std::size_t lastChange = 0;
    int changes = 0;
    int firstWrongBatch = -1;
    QString wrong;
    const QMetaObject::Connection watch = QObject::connect(
        &inventory(), &services::InventoryNotifier::batchMerged, &inventory(), [&](int seen) {
            const int rate = inventory().tagsPerSecond();
            const int previous = rates.empty() ? 0 : rates.back();
            batches.push_back(seen);
            rates.push_back(rate);
            if (rate == previous || firstWrongBatch >= 0) {
                return;
            }
            // The new rate: the batches of one second, the last of them just before this one.
            const std::size_t current = batches.size() - 1;
            int sum = 0;
            bool found = false;
            for (std::size_t first = current; first > lastChange && !found;) {
                --first;
                sum += batches[first];
                found = sum == rate;
            }
            if (!found) {
                firstWrongBatch = int(current);
                wrong = QStringLiteral("rate %1 after batch %2 is no run of the batches since %3")
                            .arg(rate)
                            .arg(current)
                            .arg(lastChange);
            }
            lastChange = current;
            ++changes;
        });
    QCoro::waitFor(inventory().startContInventory());
    ASSERT_TRUE(inventory().isContInventoryRunning());
    EXPECT_EQ(inventory().tagsPerSecond(), 0);
    // The first second may have begun late; the rate of a whole second follows at the next
    // change, or the rate held while three of its seconds' worth of sightings came, when the
    // seconds all brought the same number (the simulator's rate is steady).
    const auto sinceLastChange = [&] {
        int sum = 0;
        for (std::size_t i = lastChange; i < batches.size(); ++i) {
            sum += batches[i];
        }
        return sum;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            const int rate = inventory().tagsPerSecond();
            const bool held = changes >= 1 && sinceLastChange() > 3 * rate;
            return changes >= 2 || held || firstWrongBatch >= 0;
        },
        20000))
        << batches.size() << " batches, " << changes << " changes of the rate";
    QObject::disconnect(watch);
    EXPECT_EQ(firstWrongBatch, -1) << wrong.toStdString();
    EXPECT_GT(inventory().tagsPerSecond(), 0);
    EXPECT_LE(inventory().tagsPerSecond(), kRate * 2) << "sightings per second";
    QCoro::waitFor(inventory().stopContInventory());
    EXPECT_FALSE(inventory().isContInventoryRunning());
    EXPECT_FALSE(inventory().rfOn());
    int counted = 0;
    for (const int seen : batches) {
        counted += seen;
    }
    EXPECT_GE(sightings(), before + counted);
    EXPECT_EQ(inventory().results().size(), 6);

    QCoro::waitFor(inventory().csvLogSettled());
    const QString log = newestCsv();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(keysIn(log), keysInTable());

    // After "Clear" the log holds only the next batch.
    inventory().clearInventory();
    QCoro::waitFor(inventory().inventory());
    QCoro::waitFor(inventory().csvLogSettled());
    EXPECT_EQ(dataLines(log).size(), 3);
    EXPECT_EQ(keysIn(log), keysInTable());
    inventory().stopCsvLogging();

    EXPECT_TRUE(messages.errorTexts().isEmpty()) << messages.errorTexts().join(" | ").toStdString();

    // A disconnect leaves nothing behind.
    QCoro::waitFor(connector().disconnect());
    EXPECT_TRUE(waitUntil([this] { return inventory().results().isEmpty(); }));
    EXPECT_TRUE(inventory().availableHeaders().isEmpty());
    EXPECT_FALSE(inventory().inventoryEnabled());
}

TEST_F(InventorySimTest, TheNextReadersColumnsDoNotKeepThePreviousReadersSwitches) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL"}));
    QSignalSpy configChanges(&config(), &services::ReaderConfigNotifier::changed);
    config().setWithTid(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return configChanges.count() >= 2; }, 5000));
    ASSERT_EQ(columns(), (QStringList{"EPC", "Decoded", "TID", "First seen", "Timestamp",
                                      "Last Antenna", "Count", "Ant 1", "Ant 2"}));
    QCoro::waitFor(connector().disconnect());
    sim.stop();

    // A reader that does not tell its switches: they count as off, and the columns, made when
    // the connection came up, stay as they were made then (the antennas were not known yet).
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--fail", "AT+INVS?"}));
    EXPECT_FALSE(config().withTid());
    EXPECT_FALSE(config().invSettings());
    EXPECT_EQ(columns(), (QStringList{"EPC", "Decoded", "First seen", "Timestamp", "Count"}));
}

TEST_F(InventorySimTest, HfTagsAreTypedAndPreparedForTagOperations) {
    ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC", "--rate", QString::number(kRate)}));
    EXPECT_EQ(columns(), (QStringList{"UID", "Tag Type", "First seen", "Timestamp", "Count"}));

    QCoro::waitFor(inventory().inventory());
    QStringList types;
    for (const rfid::InventoryResultPtr& row : inventory().results()) {
        types << rfid::enumName(static_cast<const rfid::HfInventoryResult&>(*row).tag.tagType);
    }
    EXPECT_EQ(types, (QStringList{"ISO15", "MFC_1k", "NTAG_213", "MF_UL_EV1", "ISO15"}));
    QCoro::waitFor(inventory().detectHFTagTypes());

    // Continuous rounds merge into the same rows.
    QCoro::waitFor(inventory().startContInventory());
    ASSERT_TRUE(waitUntil([this] { return sightings() >= 5 + 20; }));
    QCoro::waitFor(inventory().stopContInventory());
    EXPECT_EQ(inventory().results().size(), 5);

    // An NTAG is served in ISO14A mode while the operation runs; AUTO comes back afterwards.
    auto* preparation = registry.tagOperationPreparationProvider();
    const rfid::InventoryResultPtr ntag = inventory().results()[2];
    const QString uid = ntag->tagKey();
    inventory().selectData(ntag);
    QString modeDuring;
    QString blockZero;
    QCoro::waitFor(preparation->run([&]() -> QCoro::Task<void> {
        const std::shared_ptr<reader::Reader> reader = connector().reader();
        modeDuring =
            static_cast<reader::HfReaderSettings&>(reader->settings()).mode.value_or("none");
        // Page 0 holds the start of the UID; reading it needs the selection.
        blockZero = co_await static_cast<reader::HfReader&>(*reader).read(0);
    }));
    EXPECT_EQ(modeDuring, "ISO14A");
    EXPECT_EQ(blockZero.left(6), uid.left(6));
    EXPECT_EQ(config().hfReaderMode(), rfid::HfReaderMode::auto_);
    EXPECT_EQ(inventory().selectedResult(), nullptr);

    EXPECT_TRUE(messages.errorTexts().isEmpty()) << messages.errorTexts().join(" | ").toStdString();

    // The log of an HF table carries the types' display names.
    QCoro::waitFor(inventory().exportToCsv());
    const QStringList lines = dataLines(newestCsv());
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[2].section(',', 0, 1), uid + ",Ntag 213");
}

}  // namespace
}  // namespace tagbench::test
