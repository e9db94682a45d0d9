// The UHF tag operations end to end: the registry's services against a simulated UHF AT reader
// over TCP on the loopback interface. Memory, EPC renaming, locks, passwords and kill act on the
// simulated tag as a real one would, and every outcome reaches the operator.

#include <gtest/gtest.h>

#include "integration/services_sim_fixture.h"
#include "rfid/uhf_inventory_result.h"
#include "services/tag_operations/uhf_tag_operations.h"

namespace tagbench {
namespace {

// Runs each UHF operation to completion against a field of two simulated tags and compares both
// the returned data and the operator's messages. SetUp inventories the field, selects the first
// row and keeps its EPC, which info and error append to every expected text. The operations take
// no tag argument and act on the row last given to selectData, so a test that changes the
// selection has to select again before it goes on. Writes, locks, passwords and a kill persist on
// the simulated tag, so the order of steps within a test matters.
class UhfTagOperationsSimTest : public test::ServicesSimTest {
protected:
    void SetUp() override {
        // One antenna, so every tag is in the field of the inventory antenna.
        ASSERT_TRUE(connectTo({"--model", "MINNOWG2_V2", "--tags", "2"}));
        QCoro::waitFor(inventory().inventory());
        // On a wrong count the operator's messages are printed with the failure, since they may
        // tell why a tag is missing.
        ASSERT_EQ(inventory().results().size(), 2) << takeMessages().join('\n').toStdString();
        selectRow(0);
        // A copy of the EPC as first seen; it does not follow a later rename of the row.
        epc = row->tag.epc;
        takeMessages();
    }

    void selectRow(int index) {
        // The index has to lie within the list. The pointer is shared with the inventory, so the
        // changes services make to the row are visible here.
        row = std::dynamic_pointer_cast<rfid::UhfInventoryResult>(inventory().results().at(index));
        ASSERT_NE(row, nullptr);
        inventory().selectData(row);
    }

    services::UhfTagOperations& operations() { return *registry.uhfTagOperationsProvider(); }

    // Start and length count bytes while the data is hex text, so a length of 12 returns 24
    // digits. A failed read gives an empty list.
    QStringList read(rfid::Membank membank, int start, int length) {
        return QCoro::waitFor(operations().readUhfTag(membank, start, length));
    }
    void write(rfid::Membank membank, int start, const QString& data) {
        QCoro::waitFor(operations().writeUhfTagData(membank, start, data));
    }
    QString info(const QString& text) const { return QStringLiteral("info: ") + text + epc; }
    QString error(const QString& text) const { return QStringLiteral("error: ") + text + epc; }

    std::shared_ptr<rfid::UhfInventoryResult> row;
    QString epc;
};

TEST_F(UhfTagOperationsSimTest, ReadsAndWritesMemory) {
    EXPECT_EQ(read(rfid::Membank::epc, 0, 12), QStringList{epc});
    const QStringList tid = read(rfid::Membank::tid, 0, 4);
    ASSERT_EQ(tid.size(), 1);
    EXPECT_EQ(tid[0], QStringLiteral("E2801160"));
    EXPECT_EQ(takeMessages(), QStringList());

    write(rfid::Membank::user, 4, QStringLiteral("CAFEBABE"));
    EXPECT_EQ(takeMessages(), QStringList{info(QStringLiteral("Successfully wrote data to tag "))});
    EXPECT_EQ(read(rfid::Membank::user, 4, 4), QStringList{QStringLiteral("CAFEBABE")});

    // User memory is 64 bytes: the tag refuses, and a partly failed read returns nothing.
    EXPECT_EQ(read(rfid::Membank::user, 62, 4), QStringList());
    EXPECT_EQ(takeMessages(), QStringList{error(QStringLiteral("Failed to read data from tag "))});
}

TEST_F(UhfTagOperationsSimTest, EpcWriteRenamesTheRowAndLaterSightingsMergeIntoIt) {
    write(rfid::Membank::epc, 10, QStringLiteral("1234"));
    // The message names the tag by the EPC it had before the write, which is why the stored copy
    // still matches.
    EXPECT_EQ(takeMessages(), QStringList{info(QStringLiteral("Successfully wrote data to tag "))});
    // Byte offset 10 is hex digit 20, so the first 20 digits stay and the last four become 1234.
    const QString renamed = epc.left(20) + QStringLiteral("1234");
    EXPECT_EQ(row->tag.epc, renamed);

    QCoro::waitFor(inventory().inventory());
    // Still two rows: a sighting under the new EPC must not add a third one.
    ASSERT_EQ(inventory().results().size(), 2);
    const auto seenAgain =
        std::dynamic_pointer_cast<rfid::UhfInventoryResult>(inventory().results().at(0));
    EXPECT_EQ(seenAgain->tag.epc, renamed);
    // One sighting from SetUp and one from the inventory just run, added up in the same row.
    EXPECT_EQ(seenAgain->count, 2);

    selectRow(0);
    EXPECT_EQ(read(rfid::Membank::epc, 0, 12), QStringList{renamed});
}

TEST_F(UhfTagOperationsSimTest, LocksFollowTheAccessPassword) {
    // The lock is set while the access password is still all zeros, and the write after it carries
    // none, so it is refused. The reader's reason follows the EPC in that message.
    QCoro::waitFor(operations().lockTagMemory(rfid::Membank::user, QStringLiteral("00000000")));
    write(rfid::Membank::user, 0, QStringLiteral("1122"));
    EXPECT_EQ(takeMessages(), (QStringList{info(QStringLiteral("Successfully locked tag ")),
                                           error(QStringLiteral("Failed to write data to tag ")) +
                                               QStringLiteral(": MEM_LOCKED")}));

    QCoro::waitFor(
        operations().changeLockPassword(QStringLiteral("00000000"), QStringLiteral("11111111")));
    // The old password must fail before the new one succeeds; in the reverse order the memory
    // would already be unlocked.
    QCoro::waitFor(operations().unlockTagMemory(rfid::Membank::user, QStringLiteral("00000000")));
    QCoro::waitFor(operations().unlockTagMemory(rfid::Membank::user, QStringLiteral("11111111")));
    write(rfid::Membank::user, 0, QStringLiteral("1122"));
    EXPECT_EQ(takeMessages(),
              (QStringList{info(QStringLiteral("Successfully wrote lock password on tag ")),
                           error(QStringLiteral("Failed to unlock tag ")),
                           info(QStringLiteral("Successfully unlocked tag ")),
                           info(QStringLiteral("Successfully wrote data to tag "))}));

    QCoro::waitFor(
        operations().lockTagMemoryPermanently(rfid::Membank::user, QStringLiteral("11111111")));
    // The password is the right one, so the refusal comes from the permanent lock alone.
    QCoro::waitFor(operations().unlockTagMemory(rfid::Membank::user, QStringLiteral("11111111")));
    EXPECT_EQ(takeMessages(), (QStringList{info(QStringLiteral("Successfully locked tag ")) +
                                               QStringLiteral(" permanently"),
                                           error(QStringLiteral("Failed to unlock tag "))}));
}

TEST_F(UhfTagOperationsSimTest, KillNeedsTheKillPasswordAndLeavesTheRow) {
    // A tag whose kill password is zero cannot be killed.
    QCoro::waitFor(operations().killTag(QStringLiteral("00000000")));
    QCoro::waitFor(
        operations().changeKillPassword(QStringLiteral("00000000"), QStringLiteral("87654321")));
    // The same operation that was refused above now succeeds, because a nonzero kill password has
    // been stored in between.
    QCoro::waitFor(operations().killTag(QStringLiteral("87654321")));
    EXPECT_EQ(takeMessages(),
              (QStringList{error(QStringLiteral("Failed to kill tag ")),
                           info(QStringLiteral("Successfully wrote kill password on tag ")),
                           info(QStringLiteral("Successfully killed tag "))}));

    // The tag no longer answers, and the text changes with it: "Could not kill" here, "Failed to
    // kill" when a tag that was present refused.
    QCoro::waitFor(operations().killTag(QStringLiteral("87654321")));
    EXPECT_TRUE(read(rfid::Membank::epc, 0, 12).isEmpty());
    QCoro::waitFor(
        operations().changeKillPassword(QStringLiteral("00000000"), QStringLiteral("12345678")));
    EXPECT_EQ(takeMessages(),
              (QStringList{error(QStringLiteral("Could not kill tag ")),
                           error(QStringLiteral("Could not find tag ")),
                           error(QStringLiteral("Failed to write kill password on tag "))}));
    // The list is searched by pointer, so this is the very row selected in SetUp and not a new one
    // with the same EPC.
    EXPECT_TRUE(inventory().results().contains(row));
}

TEST_F(UhfTagOperationsSimTest, WithoutSelectedRowNothingReachesTheTag) {
    const QStringList before = read(rfid::Membank::user, 0, 2);
    ASSERT_EQ(before.size(), 1);
    // The data must differ from what the memory holds, or an unchanged read would prove nothing.
    // If it holds 1122, 3344 is written; otherwise 1122.
    const QString data =
        before[0] == QStringLiteral("1122") ? QStringLiteral("3344") : QStringLiteral("1122");
    inventory().selectData(nullptr);
    write(rfid::Membank::user, 0, data);
    // With no row there is no EPC to append, so the whole text is spelled out instead of built by
    // error.
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("error: No UHF tag selected")});

    // The read needs a selected row as well, so the selection is restored before the memory is
    // compared.
    selectRow(0);
    EXPECT_EQ(read(rfid::Membank::user, 0, 2), before);
}

}  // namespace
}  // namespace tagbench
