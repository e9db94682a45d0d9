// A UHF AT reader against the simulated reader over TCP on the loopback interface: settings after
// connect, every inventory kind with its round ends, and tag memory, locks, passwords and kill.

#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>

#include "device/comm/tcp_interface.h"
#include "reader/uhf_reader_fixture.h"
#include "sim/sim_process.h"

namespace tagbench::test {
namespace {

// The simulated KESTREL_LR: four antennas, power 0 to 30, pins, no beeper.
std::unique_ptr<TestUhfSettings> kestrelLr() {
    QList<int> power;
    // The bound is inclusive, so the list holds 31 levels, 0 to 30.
    for (int p = 0; p <= 30; ++p) {
        power.append(p);
    }
    auto settings = std::make_unique<TestUhfSettings>(power);
    settings->pins = true;
    return settings;
}

// Each test starts its own simulator process with six tags and a fixed seed. Expected rows can
// therefore be worked out in advance, and a killed tag or a changed setting in one test does not
// carry over into the next.
class UhfReaderSimTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body but not TearDown, so the reader may still be
    // null there. The simulator has to start first because the transport needs its port.
    void SetUp() override {
        ASSERT_TRUE(
            sim.start({"--model", "KESTREL_LR", "--tags", "6", "--seed", "5", "--rate", "5000"}));
        transport =
            std::make_unique<device::TcpInterface>(device::TcpSettings("127.0.0.1", sim.port()));
        auto settings = kestrelLr();
        // Keeps a plain pointer before ownership moves into the reader. Tests read and clear the
        // settings record through it, so it must not be used once the reader is gone.
        model = settings.get();
        reader = std::make_unique<reader::UhfReaderAt>(transport.get(), std::move(settings));
        ASSERT_TRUE(QCoro::waitFor(reader->connect()));
    }

    void TearDown() override {
        // The reader is null when SetUp stopped before creating it.
        if (reader) {
            QCoro::waitFor(reader->disconnect());
        }
    }

    // Only tid and rssi are chosen here; the other switches keep the defaults of UhfInvSettings. A
    // failed assertion returns from this helper only, so the calling test is marked as failed but
    // carries on.
    void switchesOn(bool tid, bool rssi) {
        rfid::UhfInvSettings switches;
        switches.tid = tid;
        switches.rssi = rssi;
        ASSERT_EQ(failureFrom(reader->setInventorySettings(switches)), none());
    }

    // Tag i of the population sits at antenna i modulo 4, plus 1.
    static QMap<int, int> perAntenna(const reader::UhfInventoryResults& rows) {
        QMap<int, int> counts;
        for (const auto& row : rows) {
            // operator[] creates a missing key with 0, so antennas without a row do not appear at
            // all. Six tags, i = 0 to 5, land on antennas 1, 2, 3, 4, 1, 2, which gives {1:2, 2:2,
            // 3:1, 4:1}.
            ++counts[row->lastAntenna];
        }
        return counts;
    }

    // Batches published until `count` of them arrived.
    QList<reader::InventoryBatch> batches(QSignalSpy& spy, int count) {
        // Ends at the wanted count or after three seconds without a signal, so the result can be
        // shorter than count. It can also be longer when several batches arrive during one wait.
        // Callers have to check the size or the content themselves.
        while (spy.count() < count && spy.wait(3000)) {
        }
        QList<reader::InventoryBatch> received;
        for (const auto& arguments : spy) {
            received.append(arguments.at(0).value<reader::InventoryBatch>());
        }
        return received;
    }

    // Members are destroyed in reverse order: the reader goes before the transport it points to,
    // and the transport before the simulator it is connected to.
    simtest::SimProcess sim;
    std::unique_ptr<device::TcpInterface> transport;
    std::unique_ptr<reader::UhfReaderAt> reader;
    TestUhfSettings* model = nullptr;
};

TEST_F(UhfReaderSimTest, LoadsTheDeviceSettingsAndChangesThem) {
    ASSERT_EQ(failureFrom(reader->loadDeviceSettings()), none());
    EXPECT_EQ(model->antennaCount, 4);
    EXPECT_EQ(model->outputPower, (QList<int>{30, 30, 30, 30}));
    EXPECT_EQ(model->region, "ETSI");
    EXPECT_EQ(model->qStart, 4);
    EXPECT_EQ(model->qMin, 0);
    EXPECT_EQ(model->qMax, 15);
    EXPECT_EQ(model->muxAntenna, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(model->multiplexer, (QList<int>{0, 0, 0, 0}));
    EXPECT_EQ(model->session, "AUTO");
    EXPECT_EQ(model->rfMode, 222);
    EXPECT_EQ(model->fastId, false);
    EXPECT_EQ(model->highOnTag, false);
    EXPECT_EQ(model->outputStates.size(), 4);
    EXPECT_EQ(model->inputStates.size(), 4);
    EXPECT_TRUE(model->isActive());

    ASSERT_EQ(failureFrom(reader->setOutputPower({20, 21, 22, 23})), none());
    ASSERT_EQ(failureFrom(reader->setRegion("FCC")), none());
    ASSERT_EQ(failureFrom(reader->setMuxAntenna({2, 3})), none());
    ASSERT_EQ(failureFrom(reader->setHighOnTag(true, 2, 500)), none());
    // With power and region cleared from the record, the values compared below cannot be leftovers
    // of the load or of the setters.
    model->outputPower.reset();
    model->region.reset();
    EXPECT_EQ(valueOf(reader->getOutputPower()), (QList<int>{20, 21, 22, 23}));
    EXPECT_EQ(valueOf(reader->getRegion()), rfid::UhfReaderRegion::fcc);
    EXPECT_EQ(valueOf(reader->getMuxAntenna()), (QList<int>{2, 3}));
    const reader::HighOnTag hot = valueOf(reader->getHighOnTag());
    EXPECT_TRUE(hot.on);
    EXPECT_EQ(hot.pin, 2);
    EXPECT_EQ(hot.duration, 500);

    // A value the reader refuses comes back with its reason.
    const Failure refused = failureFrom(reader->setRfMode(999));
    EXPECT_EQ(refused.kind, "ReaderException");
    EXPECT_TRUE(refused.message.startsWith("Command failed with: <"))
        << refused.message.toStdString();
    // The refused mode must not reach the record, which keeps the 222 loaded at the start.
    EXPECT_EQ(model->rfMode, 222);
}

TEST_F(UhfReaderSimTest, SingleMultiplexedAndReportInventories) {
    switchesOn(true, true);
    // Antenna 2 holds tags 1 and 5 of the population, hence exactly two rows.
    ASSERT_EQ(failureFrom(reader->setInvAntenna(2)), none());
    const reader::UhfInventoryResults single = valueOf(reader->inventory());
    ASSERT_EQ(single.size(), 2);
    for (const auto& row : single) {
        EXPECT_TRUE(row->tag.epc.startsWith("3034")) << row->tag.epc.toStdString();
        EXPECT_TRUE(row->tag.tid.startsWith("E2801160")) << row->tag.tid.toStdString();
        EXPECT_LE(row->tag.rssi, -40);
        EXPECT_GE(row->tag.rssi, -77);
        EXPECT_EQ(row->lastAntenna, 2);
    }

    switchesOn(false, false);
    const reader::UhfInventoryResults mux = valueOf(reader->muxInventory());
    EXPECT_EQ(perAntenna(mux), (QMap<int, int>{{1, 2}, {2, 2}, {3, 1}, {4, 1}}));
    QSet<QString> epcs;
    for (const auto& row : mux) {
        EXPECT_TRUE(row->tag.tid.isEmpty());
        // An RSSI of 0 stands for "not reported" here; the rows read with the switch on all have
        // negative values.
        EXPECT_EQ(row->tag.rssi, 0);
        epcs.insert(row->tag.epc);
    }
    // Six rows with six distinct EPCs mean that no tag was reported twice. The set then serves as
    // the reference for the report inventory below.
    EXPECT_EQ(epcs.size(), 6);

    switchesOn(false, true);
    const reader::UhfInventoryResults report = valueOf(reader->inventoryReport());
    EXPECT_EQ(perAntenna(report), (QMap<int, int>{{1, 2}, {2, 2}, {3, 1}, {4, 1}}));
    for (const auto& row : report) {
        EXPECT_TRUE(epcs.contains(row->tag.epc));
        EXPECT_LT(row->tag.rssi, 0);
    }
}

TEST_F(UhfReaderSimTest, ContinuousRoundsArePublishedWithTheirAntenna) {
    switchesOn(false, true);
    // The spy has to exist before the inventory starts, or the first batches would go uncounted.
    QSignalSpy spy(reader.get(), &reader::Reader::batchReceived);
    ASSERT_EQ(failureFrom(reader->startContinuousInventory()), none());
    const QList<reader::InventoryBatch> single = batches(spy, 3);
    ASSERT_EQ(failureFrom(reader->stopContinuousInventory()), none());
    ASSERT_GE(single.size(), 3);
    for (const reader::InventoryBatch& batch : single) {
        for (const auto& row : batch) {
            const auto uhf = std::dynamic_pointer_cast<rfid::UhfInventoryResult>(row);
            ASSERT_TRUE(uhf);
            EXPECT_EQ(uhf->lastAntenna, 1);
            EXPECT_LT(uhf->tag.rssi, 0);
        }
    }
    // Antenna 1 holds tags 0 and 4, so a full round has two rows. The size check above makes index
    // 1 valid.
    EXPECT_EQ(single[1].size(), 2);

    // Batches left over from the first run would count towards the eight awaited below.
    spy.clear();
    ASSERT_EQ(failureFrom(reader->startContinuousMuxInventory()), none());
    const QList<reader::InventoryBatch> mux = batches(spy, 8);
    ASSERT_EQ(failureFrom(reader->stopContinuousMuxInventory()), none());
    QMap<int, QSet<QString>> seen;
    for (const reader::InventoryBatch& batch : mux) {
        for (const auto& row : batch) {
            const auto uhf = std::static_pointer_cast<rfid::UhfInventoryResult>(row);
            // Rounds repeat, so the same tag arrives many times; a set per antenna counts it once.
            seen[uhf->lastAntenna].insert(uhf->tag.epc);
        }
    }
    EXPECT_EQ(seen.keys(), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(seen.value(1).size(), 2);
    EXPECT_EQ(seen.value(4).size(), 1);
}

TEST_F(UhfReaderSimTest, MemorySecurityAndKill) {
    const reader::UhfInventoryResults rows = valueOf(reader->muxInventory());
    // Two tags are needed: one to lock and kill, and one to show that the EPC filter spared the
    // rest.
    ASSERT_GE(rows.size(), 2);
    const QString epc = rows[0]->tag.epc;
    const QString other = rows[1]->tag.epc;

    const QList<rfid::UhfRwResult> written = valueOf(reader->write("USR", 0, "CAFE", epc));
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].ok);
    const QList<rfid::UhfRwResult> read = valueOf(reader->read("USR", 0, 2, epc));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].epc, epc);
    EXPECT_EQ(read[0].data, QByteArray::fromHex("CAFE"));

    ASSERT_EQ(failureFrom(reader->lockMembank("USR", "00000000", epc)), none());
    EXPECT_EQ(failureFrom(reader->write("USR", 0, "0000", epc)), readerError("MEM_LOCKED"));
    // The wrong password must leave the bank locked; the next call then opens it with the right
    // one, and the repeated write proves it.
    EXPECT_EQ(failureFrom(reader->unlockMembank("USR", "11111111", epc)),
              readerError("ACCESS_ERROR"));
    ASSERT_EQ(failureFrom(reader->unlockMembank("USR", "00000000", epc)), none());
    EXPECT_EQ(failureFrom(reader->write("USR", 0, "0000", epc)), none());

    ASSERT_EQ(failureFrom(reader->setPassword("KILL", "00000000", "12345678", epc)), none());
    // The wrong kill password is tried while the tag is still alive, since after a successful kill
    // the same call could no longer tell a refusal from a missing tag.
    EXPECT_EQ(failureFrom(reader->killTag("87654321", epc)), readerError("ACCESS_ERROR"));
    ASSERT_EQ(failureFrom(reader->killTag("12345678", epc)), none());
    EXPECT_EQ(failureFrom(reader->read("EPC", 0, 0, epc)), noTags());
    // The other tags are untouched.
    EXPECT_EQ(valueOf(reader->read("EPC", 0, 0, other)).size(), 1);
}

}  // namespace
}  // namespace tagbench::test
