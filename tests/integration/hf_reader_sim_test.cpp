// One HF session against the simulated reader over TCP, as the program runs it: settings after
// connect, inventory with tag types, block read and write, AFI, Mifare Classic values, NTAG
// configuration and a continuous round.

#include <gtest/gtest.h>
#include <QSet>
#include <QTest>
#include <exception>

#include "device/comm/tcp_interface.h"
#include "sim/sim_process.h"
#include "support/hf_reader_fixture.h"
#include "support/task_outcome.h"

namespace tagbench {
namespace {

using test::expectDone;
using test::expectValue;
using test::outcomeText;

// Each test gets a fresh fixture: its own simulator process, a TCP link to the port that process
// reports, and a connected reader on top. The fixed tag count and seed go to the simulator as
// arguments, so the tests can expect particular tag types.
class HfReaderSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The port is read from the simulator only after a successful start. A failure here leaves
        // SetUp early with the reader still null.
        ASSERT_TRUE(sim.start({"--model", "BENCHTAG_NFC", "--tags", "10", "--seed", "3"}));
        transport = std::make_unique<device::TcpInterface>(
            device::TcpSettings(QStringLiteral("127.0.0.1"), sim.port()));
        // The reader gets a plain pointer to the transport, which stays owned by the fixture and
        // has to outlive the reader.
        reader = std::make_unique<reader::HfReaderAt>(
            transport.get(), std::make_unique<reader::HfAtReaderSettings>());
        ASSERT_TRUE(QCoro::waitFor(reader->connect()));
    }

    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the reader may never
        // have been created.
        if (reader) {
            QCoro::waitFor(reader->disconnect());
        }
    }

    // The first tag of a type among the rows of an inventory.
    static std::optional<rfid::HfTag> firstOf(const reader::HfInventoryResults& rows,
                                              rfid::TagType type) {
        for (const auto& row : rows) {
            if (row->tag.tagType == type) {
                // Returned as a copy, so the tag stays usable independently of the rows.
                return row->tag;
            }
        }
        return std::nullopt;
    }

    // Members are destroyed in reverse order: the reader first, then the transport it points to,
    // then the simulator.
    simtest::SimProcess sim;
    std::unique_ptr<device::TcpInterface> transport;
    std::unique_ptr<reader::HfReaderAt> reader;
};

// All steps share one connection and build on each other: the inventory supplies the three tags,
// and each is deselected before the next is selected.
TEST_F(HfReaderSimTest, SessionOverEveryKindOfOperation) {
    // Settings after connect: a reader that starts in AUTO mode.
    ASSERT_TRUE(expectDone(reader->loadDeviceSettings()));
    EXPECT_EQ(reader->settings().mode, QStringLiteral("AUTO"));
    EXPECT_EQ(reader->settings().afi, 0);
    EXPECT_TRUE(reader->settings().isActive());

    // Inventory with tag types.
    const std::optional<reader::HfInventoryResults> rows = expectValue(reader->inventory());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 10);
    QSet<rfid::TagType> types;
    for (const auto& row : *rows) {
        EXPECT_NE(row->tag.tagType, rfid::TagType::unknown) << row->tag.uid.toStdString();
        // The inventory also records each type in the settings under the tag's UID. A missing
        // entry reads as unknown and so differs from a detected type.
        EXPECT_EQ(reader->settings().tagTypes.value(row->tag.uid, rfid::TagType::unknown),
                  row->tag.tagType);
        types.insert(row->tag.tagType);
    }
    EXPECT_TRUE(types.contains(rfid::TagType::ISO15));
    const std::optional<rfid::HfTag> iso15 = firstOf(*rows, rfid::TagType::ISO15);
    const std::optional<rfid::HfTag> mfc = firstOf(*rows, rfid::TagType::MFC_1k);
    const std::optional<rfid::HfTag> ntag = firstOf(*rows, rfid::TagType::NTAG_213);
    // All three are dereferenced below, so a missing type has to end the test here.
    ASSERT_TRUE(iso15 && mfc && ntag);

    // ISO 15693: select, write and read a block back, an illegal block, AFI on the tag.
    ASSERT_TRUE(expectDone(reader->selectTag(*iso15)));
    ASSERT_TRUE(expectDone(reader->write(3, QStringLiteral("a1b2c3d4"), std::nullopt)));
    // Written in lower case, read back in upper case.
    EXPECT_EQ(expectValue(reader->read(3)), QStringLiteral("A1B2C3D4"));
    auto outOfRange = reader->read(80);
    const std::exception_ptr failure = test::failureOf(outOfRange);
    ASSERT_TRUE(failure);
    // An exception_ptr can only be examined by rethrowing it. The typed handler checks the
    // reported limits: blocks 0 to 27 are valid, so 80 is refused.
    try {
        std::rethrow_exception(failure);
    } catch (const reader::ReaderRangeException& e) {
        EXPECT_EQ(e.rangeError().invalidValue, 80);
        EXPECT_EQ(e.rangeError().start, 0);
        EXPECT_EQ(e.rangeError().end, 27);
    } catch (...) {
        ADD_FAILURE() << "no range error for block 80";
    }
    EXPECT_TRUE(expectDone(reader->writeAfi(7, true)));
    // The lock has to follow the successful write, because the next line expects any further AFI
    // write to be refused.
    EXPECT_TRUE(expectDone(reader->lockAfi(false)));
    EXPECT_EQ(outcomeText(reader->writeAfi(8, false)), "!Command failed with: <AFI LOCKED>");

    // Mifare Classic: authenticate the sector, read, change and read the value block.
    ASSERT_TRUE(expectDone(reader->deselectTag()));
    ASSERT_TRUE(expectDone(reader->selectTag(*mfc)));
    // On a Mifare Classic 1k, blocks 4 to 7 form one sector, so authenticating with block 5 also
    // opens block 4, used below.
    ASSERT_TRUE(
        expectDone(reader->authMfc(5, QStringLiteral("FFFFFFFFFFFF"), rfid::MfcKeyType::A)));
    const std::optional<rfid::MfcValueBlock> value = expectValue(reader->readMfcBlockValue(4));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->value, 100);
    EXPECT_EQ(value->address, 4);
    // A negative amount lowers the value: 100 - 130 = -30. The result reaches the block only with
    // the transfer that follows.
    EXPECT_TRUE(expectDone(reader->incrementMfcBlockValue(4, -130)));
    EXPECT_TRUE(expectDone(reader->transferMfcBlockValue(4)));
    // If the read fails, a default block is compared instead of dereferencing an empty optional.
    EXPECT_EQ(expectValue(reader->readMfcBlockValue(4)).value_or(rfid::MfcValueBlock{}).value, -30);

    // NTAG: the configuration of a tag in delivery state, then a changed mirror.
    ASSERT_TRUE(expectDone(reader->deselectTag()));
    ASSERT_TRUE(expectDone(reader->selectTag(*ntag)));
    const auto access = expectValue(reader->getNtagAccessConfiguration());
    ASSERT_TRUE(access);
    // Protection starts at this page. 255 lies beyond the tag's last page, so nothing is
    // protected.
    EXPECT_EQ(access->page, 255);
    EXPECT_FALSE(access->readProtection);
    EXPECT_EQ(access->authLimit, 0);
    EXPECT_EQ(expectValue(reader->getNtagModulationConfiguration()), true);
    EXPECT_EQ(expectValue(reader->getNtagConfigurationLock()), false);
    EXPECT_TRUE(expectDone(reader->setNtagMirrorConfiguration(rfid::NtagMirrorMode::both, 5, 2)));
    const auto mirror = expectValue(reader->getNtagMirrorConfiguration());
    ASSERT_TRUE(mirror);
    EXPECT_EQ(mirror->mode, rfid::NtagMirrorMode::both);
    EXPECT_EQ(mirror->page, 5);
    EXPECT_EQ(mirror->byte, 2);
    ASSERT_TRUE(expectDone(reader->deselectTag()));

    // Reader mode and AFI: written as hexadecimal, read back as decimal.
    ASSERT_TRUE(expectDone(reader->setMode(QStringLiteral("ISO15"))));
    ASSERT_TRUE(expectDone(reader->setAfi(31)));
    ASSERT_TRUE(expectDone(reader->setRadioInterface(10, QStringLiteral("DOUBLE"))));
    // Clearing the cached AFI proves that getMode() fills it again from the reader's answer. 31 is
    // sent as 1F; reading the answer "31" as hexadecimal would give 49.
    reader->settings().afi.reset();
    EXPECT_EQ(expectValue(reader->getMode()), std::optional<QString>(QStringLiteral("ISO15")));
    EXPECT_EQ(reader->settings().afi, 31);
    EXPECT_EQ(reader->settings().radioModulation, 10);
    EXPECT_EQ(reader->settings().radioSubcarrier, QStringLiteral("DOUBLE"));
}

TEST_F(HfReaderSimTest, ContinuousRoundsCarryTheDetectedTypes) {
    ASSERT_TRUE(expectValue(reader->detectTagTypes()));
    QList<reader::InventoryBatch> batches;
    // Connected before the rounds start, so that the first batch is not missed.
    QObject::connect(reader.get(), &reader::Reader::batchReceived, reader.get(),
                     [&batches](const reader::InventoryBatch& batch) { batches.append(batch); });
    ASSERT_TRUE(expectDone(reader->startContinuousInventory()));
    // Runs the event loop until a batch arrives, for at most 3 seconds. A timeout is not fatal
    // here, so the inventory is still stopped before the check for an empty list ends the test.
    EXPECT_TRUE(QTest::qWaitFor([&batches] { return !batches.isEmpty(); }, 3000));
    ASSERT_TRUE(expectDone(reader->stopContinuousInventory()));
    ASSERT_FALSE(batches.isEmpty());
    ASSERT_FALSE(batches.first().isEmpty());
    for (const auto& row : batches.first()) {
        // Batches hold rows by their base type. The unchecked cast relies on an HF reader
        // delivering HF rows.
        const rfid::HfTag& tag = static_cast<const rfid::HfInventoryResult&>(*row).tag;
        EXPECT_NE(tag.tagType, rfid::TagType::unknown) << tag.uid.toStdString();
    }
}

}  // namespace
}  // namespace tagbench
