// Making an NDEF tag read-only, end to end against the simulated reader: the capability container
// says so, the pages or blocks of the container and the data area are locked on the tag, a later
// NDEF write is refused with one clear line, and the message still reads.

#include <gtest/gtest.h>

#include "integration/services_sim_fixture.h"
#include "reader/hf_reader.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/ndef/ndef_records.h"
#include "services/tag_operations/hf_tag_operations.h"
#include "services/tag_operations/memory/hf_tag_memory.h"
#include "support/qstring_printer.h"

namespace tagbench {
namespace {

class NdefReadOnlySimTest : public test::ServicesSimTest {
protected:
    void SetUp() override {
        // Twelve tags: one round of the simulator's kinds, the last ISO 15693 tag formatted.
        ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC", "--tags", "12", "--keep-tags"}));
        QCoro::waitFor(inventory().inventory());
        QCoro::waitFor(inventory().detectHFTagTypes());
        ASSERT_EQ(takeMessages(), QStringList());
    }

    // Selects the last listed tag of the type, on the reader too, in the mode the tag needs.
    void prepare(rfid::TagType type, const QString& mode) {
        std::shared_ptr<rfid::HfInventoryResult> row;
        for (const rfid::InventoryResultPtr& result : inventory().results()) {
            const auto hfRow = std::dynamic_pointer_cast<rfid::HfInventoryResult>(result);
            if (hfRow && hfRow->tag.tagType == type) {
                row = hfRow;
            }
        }
        ASSERT_NE(row, nullptr) << "no tag of type " << rfid::enumName(type).toStdString();
        uid = row->tag.uid;
        inventory().selectData(row);
        const auto reader = std::dynamic_pointer_cast<reader::HfReader>(connector().reader());
        ASSERT_NE(reader, nullptr);
        QCoro::waitFor(reader->setMode(mode));
        QCoro::waitFor(inventory().selectHfTag());
        ASSERT_EQ(takeMessages(), QStringList());
    }

    services::HfTagMemory& memory() { return *registry.hfTagMemoryProvider(); }
    services::HfTagOperations& blocks() { return *registry.hfTagOperationsProvider(); }

    QString readText() {
        const auto content = QCoro::waitFor(memory().readNdef());
        if (!content || content->records.size() != 1) {
            return QStringLiteral("(no single record)");
        }
        return rfid::describeNdefRecord(content->records[0]).field(QStringLiteral("text"));
    }

    QString uid;
};

TEST_F(NdefReadOnlySimTest, ReadOnlyTagsRefuseWritesAndStillRead) {
    struct Case {
        rfid::TagType type;
        const char* mode;
        int ccBlock;
        // Blocks of the data area's first and last, and one after the area (-1: none).
        int firstData;
        int lastData;
        int afterArea;
    };
    // NTAG 213: container page 3, NDEF area pages 4 to 39. ISO 15693 of 80 blocks: the container
    // shares block 0, the area of 312 bytes ends in block 78.
    const Case cases[] = {
        {rfid::TagType::NTAG_213, "ISO14A", 3, 4, 39, -1},
        {rfid::TagType::ISO15, "ISO15", 0, 1, 78, 79},
    };
    const QString probe = QStringLiteral("5A5A5A5A");
    for (const Case& c : cases) {
        SCOPED_TRACE(rfid::enumName(c.type).toStdString());
        prepare(c.type, QString::fromLatin1(c.mode));
        const QString lang = QStringLiteral("en");
        ASSERT_TRUE(QCoro::waitFor(memory().writeNdef({rfid::ndefTextRecord("before", lang)})));
        takeMessages();

        ASSERT_TRUE(QCoro::waitFor(memory().makeNdefReadOnly()));
        EXPECT_EQ(takeMessages(),
                  QStringList{"info: Successfully made NDEF read-only on tag " + uid});
        const auto content = QCoro::waitFor(memory().readNdef());
        ASSERT_TRUE(content.has_value());
        EXPECT_FALSE(content->capability.writable);
        EXPECT_TRUE(content->capability.readable);
        EXPECT_EQ(readText(), QStringLiteral("before"));

        // The service refuses from the container, before anything is sent.
        EXPECT_FALSE(QCoro::waitFor(memory().writeNdef({rfid::ndefTextRecord("after", lang)})));
        EXPECT_EQ(takeMessages(), QStringList{"error: Failed to write NDEF to tag " + uid +
                                              ": The tag is read-only"});
        // The tag itself refuses the container and the whole data area.
        for (const int block : {c.ccBlock, c.firstData, c.lastData}) {
            const QString before = QCoro::waitFor(blocks().readHfTag(block));
            QCoro::waitFor(blocks().writeHfTagData(block, probe));
            EXPECT_EQ(QCoro::waitFor(blocks().readHfTag(block)), before) << block;
            const QStringList shown = takeMessages();
            ASSERT_EQ(shown.size(), 1) << block;
            EXPECT_TRUE(shown[0].startsWith("error: Failed to write data to tag " + uid))
                << shown[0].toStdString();
        }
        if (c.type == rfid::TagType::NTAG_213) {
            // The lock bytes say so: static ones for pages 3 to 15, dynamic ones for 16 to 39.
            EXPECT_TRUE(QCoro::waitFor(blocks().readHfTag(2)).endsWith(QStringLiteral("F8FF")));
            EXPECT_EQ(QCoro::waitFor(blocks().readHfTag(40)), QStringLiteral("FF0F0000"));
        }
        if (c.afterArea >= 0) {
            QCoro::waitFor(blocks().writeHfTagData(c.afterArea, probe));
            EXPECT_EQ(QCoro::waitFor(blocks().readHfTag(c.afterArea)), probe);
            takeMessages();
        }
        EXPECT_EQ(readText(), QStringLiteral("before"));

        // Asked again, the locks that hold already are no failure.
        EXPECT_TRUE(QCoro::waitFor(memory().makeNdefReadOnly()));
        EXPECT_EQ(takeMessages(),
                  QStringList{"info: Successfully made NDEF read-only on tag " + uid});
    }
}

}  // namespace
}  // namespace tagbench
