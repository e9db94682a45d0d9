// The HF tag operations end to end: the registry's services against a simulated HF AT reader over
// TCP on the loopback interface, on an ISO 15693 tag, a Mifare Classic 1k and an NTAG 213 of the
// simulated field, each selected in the mode it needs.

#include <gtest/gtest.h>

#include "integration/services_sim_fixture.h"
#include "reader/hf_reader.h"
#include "rfid/hf_inventory_result.h"
#include "services/tag_operations/hf_block_range_error.h"
#include "services/tag_operations/hf_tag_operations.h"
#include "support/task_outcome.h"

namespace tagbench {
namespace {

// Drives each HF operation twice over: by the value its task returns and by the messages the
// operator would see. SetUp connects, inventories the field and detects tag types; prepare then
// picks one row, stores it with its UID, sets the reader mode and selects the tag, so it comes
// before any operation or expected text. The run helpers turn each asynchronous operation into a
// blocking call. Since takeMessages empties the list, each message check covers just the
// operations since the one before, in their order. Tag contents carry over within a test, so later
// steps build on earlier writes and locks.
const QString kDefaultKey = QStringLiteral("FFFFFFFFFFFF");

class HfTagOperationsSimTest : public test::ServicesSimTest {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without a connection
    // and a typed tag list.
    void SetUp() override {
        // Ten tags: one of every kind the simulator knows.
        ASSERT_TRUE(connectTo({"--model", "BENCHTAG_NFC", "--tags", "10"}));
        QCoro::waitFor(inventory().inventory());
        // prepare matches rows on their tag type, so detection has to be finished before a test
        // looks for its tag.
        QCoro::waitFor(inventory().detectHFTagTypes());
        ASSERT_EQ(takeMessages(), QStringList());
    }

    // Selects the first listed tag of the type, on the reader too, in the mode the tag needs.
    void prepare(rfid::TagType type, const QString& mode) {
        // The cast gives null for a row that is no HF result, hence the check before the tag is
        // read. The first match wins, so the tag chosen follows the order of the inventory list.
        for (const rfid::InventoryResultPtr& result : inventory().results()) {
            const auto hfRow = std::dynamic_pointer_cast<rfid::HfInventoryResult>(result);
            if (hfRow && hfRow->tag.tagType == type) {
                row = hfRow;
                break;
            }
        }
        // This relies on row starting out null: gtest builds a new fixture for each test, and each
        // test calls prepare once.
        ASSERT_NE(row, nullptr) << "no tag of type " << rfid::enumName(type).toStdString();
        uid = row->tag.uid;
        // selectHfTag takes no tag argument, so the row is made the current selection and the
        // reader put in its mode first.
        inventory().selectData(row);
        const auto reader = std::dynamic_pointer_cast<reader::HfReader>(connector().reader());
        ASSERT_NE(reader, nullptr);
        QCoro::waitFor(reader->setMode(mode));
        QCoro::waitFor(inventory().selectHfTag());
        ASSERT_EQ(takeMessages(), QStringList());
    }

    services::HfTagOperations& operations() { return *registry.hfTagOperationsProvider(); }

    // Blocks on the task while the event loop keeps serving the socket. An exception stored in the
    // task is thrown again here, so a test that expects one examines the task itself instead.
    template <typename T>
    T run(QCoro::Task<T>&& task) {
        return QCoro::waitFor(std::move(task));
    }
    // A Task<void> fits both overloads equally well, and the language then prefers this one
    // because it is not a template.
    void run(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

    // The text has to end in a space, because the UID is put straight after it. These two work
    // only once prepare has filled in uid.
    QString info(const QString& text) const { return QStringLiteral("info: ") + text + uid; }
    QString error(const QString& text) const { return QStringLiteral("error: ") + text + uid; }

    std::shared_ptr<rfid::HfInventoryResult> row;
    QString uid;
};

TEST_F(HfTagOperationsSimTest, Iso15693BlocksRequestsAfiAndDsfid) {
    prepare(rfid::TagType::ISO15, QStringLiteral("ISO15"));
    services::HfTagOperations& ops = operations();

    // Eight hex digits are one block of four bytes, the same size as the data written to block 5
    // below.
    EXPECT_EQ(run(ops.readHfTag(0)).size(), 8);
    run(ops.writeHfTagData(5, QStringLiteral("0A0B0C0D")));
    EXPECT_EQ(run(ops.readHfTag(5)), QStringLiteral("0A0B0C0D"));
    // Read single block 5 and write single block 6 as raw ISO 15693 frames.
    EXPECT_TRUE(run(ops.readAlike(QStringLiteral("022005"))).endsWith(QStringLiteral("0A0B0C0D")));
    // The frame splits into 02, 21, block 06 and the data 11223344, which the ordinary read of
    // block 6 then has to return.
    EXPECT_FALSE(run(ops.writeAlike(QStringLiteral("02210611223344"))).isEmpty());
    EXPECT_EQ(run(ops.readHfTag(6)), QStringLiteral("11223344"));
    // Two writes were made but one message is expected: the raw frame reports nothing to the
    // operator, and neither do successful reads.
    EXPECT_EQ(takeMessages(), QStringList{info(QStringLiteral("Successfully wrote data to tag "))});

    // The task stays in a variable so that its failure can be taken out as an exception pointer
    // rather than escaping from a blocking wait.
    QCoro::Task<QString> outside = ops.readHfTag(80);
    const std::exception_ptr failure = test::failureOf(outside);
    ASSERT_TRUE(failure);
    try {
        // Rethrowing is the way to reach the typed error behind the pointer. The assertion above
        // must come first, since rethrowing a null pointer is undefined.
        std::rethrow_exception(failure);
    } catch (const services::HfBlockRangeError& e) {
        EXPECT_EQ(e.rangeError().invalidValue, 80);
        EXPECT_EQ(e.rangeError().start, 0);
        EXPECT_EQ(e.rangeError().end, 27);
    } catch (...) {
        ADD_FAILURE() << "not a range error";
    }
    // A block outside the range reaches the caller as an exception carrying the limits, and the
    // operator is shown no message for it.
    EXPECT_EQ(takeMessages(), QStringList());

    // Write, lock, write again: the second write can fail only because of the lock between them,
    // so the order is the test. A success text names the value in decimal, such as 171, while a
    // failure text leaves it out.
    run(ops.writeAfi(7, false));
    run(ops.lockAfi(false));
    run(ops.writeAfi(8, false));
    run(ops.writeDsfid(171, false));
    run(ops.lockDsfid(false));
    run(ops.writeDsfid(1, false));
    EXPECT_EQ(takeMessages(),
              (QStringList{info(QStringLiteral("Successfully wrote AFI 7 on tag ")),
                           info(QStringLiteral("Successfully locked AFI on tag ")),
                           error(QStringLiteral("Failed to write AFI on tag ")),
                           info(QStringLiteral("Successfully wrote DSFID 171 on tag ")),
                           info(QStringLiteral("Successfully locked DSFID on tag ")),
                           error(QStringLiteral("Failed to write DSFID on tag "))}));
}

// Text keeps three outcomes apart in one comparison: "absent" for no value at all, "(-1,-1)" for a
// block that holds no valid value, and a pair such as "(100,4)".
QString shown(const std::optional<rfid::MfcValueBlock>& value) {
    return value ? QStringLiteral("(%1,%2)").arg(value->value).arg(value->address)
                 : QStringLiteral("absent");
}

TEST_F(HfTagOperationsSimTest, MifareClassicValueSequenceIncludingDecrement) {
    prepare(rfid::TagType::MFC_1k, QStringLiteral("ISO14A"));
    services::HfTagOperations& ops = operations();
    // Besides returning the value, this read authenticates the sector, which the increments and
    // decrements below depend on.
    const auto readValue = [&](int block, const QString& key = kDefaultKey) {
        return shown(run(ops.readMfcBlockValue(block, key, rfid::MfcKeyType::A)));
    };

    // A fresh card carries the value 100 in block 4.
    EXPECT_EQ(readValue(4), QStringLiteral("(100,4)"));
    // With the wrong key there is no value and the authentication error follows. Block 5 below
    // opens with the right key but is not in value format, which gives the second error.
    EXPECT_EQ(readValue(4, QStringLiteral("000000000000")), QStringLiteral("absent"));
    EXPECT_EQ(readValue(5), QStringLiteral("(-1,-1)"));
    EXPECT_EQ(takeMessages(),
              (QStringList{error(QStringLiteral("Failed to authenticate mfc block 4 for tag ")),
                           error(QStringLiteral("Failed to read mfc block value for tag "))}));

    run(ops.writeMfcBlockValue(5, kDefaultKey, rfid::MfcKeyType::A, 50, 5));
    EXPECT_EQ(readValue(5), QStringLiteral("(50,5)"));

    // The screen's "+", "-" and "Reset": change the transfer buffer, transfer, read again.
    readValue(4);
    // The sum 100 + 25 exists only in the transfer buffer until the transfer writes 125 to block
    // 4. The decrement then starts from that stored value: 125 - 30 = 95.
    EXPECT_TRUE(run(ops.incrementMfcBlockValue(4, kDefaultKey, rfid::MfcKeyType::A, 25)));
    run(ops.transferMfcBlockValue(4, kDefaultKey, rfid::MfcKeyType::A));
    EXPECT_EQ(readValue(4), QStringLiteral("(125,4)"));
    EXPECT_TRUE(run(ops.decrementMfcBlockValue(4, kDefaultKey, rfid::MfcKeyType::A, 30)));
    run(ops.transferMfcBlockValue(4, kDefaultKey, rfid::MfcKeyType::A));
    EXPECT_EQ(readValue(4), QStringLiteral("(95,4)"));
    // Restore loads block 4 into the buffer and the transfer stores it in block 6. The address is
    // copied with the value, so block 6 reads (95,4) and not (95,6).
    EXPECT_TRUE(run(ops.restoreMfcBlockValue(4, kDefaultKey, rfid::MfcKeyType::A)));
    run(ops.transferMfcBlockValue(6, kDefaultKey, rfid::MfcKeyType::A));
    EXPECT_EQ(readValue(6), QStringLiteral("(95,4)"));
    EXPECT_EQ(
        takeMessages(),
        (QStringList{info(QStringLiteral("Successfully wrote mfc block value for tag ")),
                     info(QStringLiteral("Successfully incremented mfc block value for tag ")),
                     info(QStringLiteral("Successfully transferred mfc block value for tag ")),
                     info(QStringLiteral("Successfully decremented mfc block value for tag ")),
                     info(QStringLiteral("Successfully transferred mfc block value for tag ")),
                     info(QStringLiteral("Successfully restore mfc block value for tag ")),
                     info(QStringLiteral("Successfully transferred mfc block value for tag "))}));

    // Lowering below zero is allowed for a signed value; without the preceding read the sector is
    // not authenticated and nothing changes.
    readValue(4);
    // 95 - 200 = -105, stored with its sign.
    EXPECT_TRUE(run(ops.decrementMfcBlockValue(4, kDefaultKey, rfid::MfcKeyType::A, 200)));
    run(ops.transferMfcBlockValue(4, kDefaultKey, rfid::MfcKeyType::A));
    EXPECT_EQ(readValue(4), QStringLiteral("(-105,4)"));
    // Selecting the tag again drops the authentication. The decrement is therefore refused, and
    // the next read, which authenticates anew, still finds -105 rather than -110.
    QCoro::waitFor(inventory().selectHfTag());
    EXPECT_FALSE(run(ops.decrementMfcBlockValue(4, kDefaultKey, rfid::MfcKeyType::A, 5)));
    EXPECT_EQ(readValue(4), QStringLiteral("(-105,4)"));
    EXPECT_EQ(
        takeMessages(),
        (QStringList{info(QStringLiteral("Successfully decremented mfc block value for tag ")),
                     info(QStringLiteral("Successfully transferred mfc block value for tag ")),
                     error(QStringLiteral("Failed to decrement mfc block value for tag "))}));
}

// Prints the bits in the order C1, C2, C3, so {false, true, false} becomes "010".
QString shown(const std::optional<rfid::MfcAccessBits>& bits) {
    if (!bits) {
        return QStringLiteral("absent");
    }
    return QStringLiteral("%1%2%3").arg(int(bits->c1)).arg(int(bits->c2)).arg(int(bits->c3));
}

TEST_F(HfTagOperationsSimTest, MifareClassicKeysAndAccessBits) {
    prepare(rfid::TagType::MFC_1k, QStringLiteral("ISO14A"));
    services::HfTagOperations& ops = operations();
    const auto bits = [&](int block, const QString& key, rfid::MfcKeyType type) {
        return shown(run(ops.getMfcAccessBits(block, key, type)));
    };

    // Transport configuration: key A writes the keys and the access bits.
    EXPECT_EQ(bits(7, kDefaultKey, rfid::MfcKeyType::A), QStringLiteral("001"));
    EXPECT_EQ(bits(6, kDefaultKey, rfid::MfcKeyType::A), QStringLiteral("000"));

    // Key A as entered in the sector-key field opens the sector (the auth key takes no part);
    // block 6's bits change.
    run(ops.setMfcKeysAndAccessBits(6, QStringLiteral("000000000000"), rfid::MfcKeyType::A,
                                    kDefaultKey, QStringLiteral("B0B1B2B3B4B5"),
                                    rfid::MfcAccessBits{false, true, false}));
    // Key A was written back unchanged, so the default key still opens the sector after the
    // update.
    EXPECT_EQ(bits(6, kDefaultKey, rfid::MfcKeyType::A), QStringLiteral("010"));

    // A sector key that does not open the sector writes nothing.
    run(ops.setMfcKeysAndAccessBits(6, kDefaultKey, rfid::MfcKeyType::A,
                                    QStringLiteral("A0A1A2A3A4A5"), QStringLiteral("C0C1C2C3C4C5"),
                                    std::nullopt));
    // Had the refused call stored its key A, this read would succeed. Its failure, together with
    // "010" under the default key, shows that neither keys nor bits changed.
    EXPECT_EQ(bits(6, QStringLiteral("A0A1A2A3A4A5"), rfid::MfcKeyType::A),
              QStringLiteral("absent"));
    EXPECT_EQ(bits(6, kDefaultKey, rfid::MfcKeyType::A), QStringLiteral("010"));
    EXPECT_EQ(takeMessages(),
              (QStringList{info(QStringLiteral("Successfully set mfc keys for tag ")),
                           error(QStringLiteral("Failed to set mfc keys for tag ")),
                           error(QStringLiteral("Failed to authenticate mfc block 6 for tag "))}));
}

TEST_F(HfTagOperationsSimTest, NtagConfigurationPasswordCounterAndLocks) {
    prepare(rfid::TagType::NTAG_213, QStringLiteral("ISO14A"));
    services::HfTagOperations& ops = operations();

    run(ops.writeHfTagData(4, QStringLiteral("01020304")));
    EXPECT_EQ(run(ops.readHfTag(4)), QStringLiteral("01020304"));
    // The raw request reads from page 4 and the tag answers with more than that page, so only the
    // start is compared.
    EXPECT_TRUE(
        run(ops.sendIso14Request(QStringLiteral("3004"))).startsWith(QStringLiteral("01020304")));

    // Each setting is written and then read back through its own getter. Success shows in the
    // return value alone: the message check further down lists just the data write and the
    // password change.
    EXPECT_TRUE(run(ops.setNTagMirrorConfig(rfid::NtagMirrorMode::uid, 4, 0)));
    const rfid::NtagMirrorConfiguration mirror = run(ops.getNTagMirrorConfig());
    EXPECT_EQ(mirror.mode, rfid::NtagMirrorMode::uid);
    EXPECT_EQ(mirror.page, 4);
    EXPECT_EQ(mirror.byte, 0);
    EXPECT_TRUE(run(ops.setNTagCounterConfig(true, false)));
    const rfid::NtagCounterConfiguration counter = run(ops.getNTagCounterConfig());
    EXPECT_TRUE(counter.enabled);
    EXPECT_FALSE(counter.passwordProtected);
    EXPECT_TRUE(run(ops.setNTagModulationConfig(false)));
    EXPECT_FALSE(run(ops.getNTagModulationConfig()));
    EXPECT_FALSE(run(ops.getNTagConfigsLocked()));

    run(ops.changeNtagPassword(QStringLiteral("11223344"), QStringLiteral("ABCD")));
    bool isNumber = false;
    // The counter arrives as text. toInt sets the flag on every call, so it needs no reset, and an
    // empty answer would turn it false.
    run(ops.readNTagCounter()).toInt(&isNumber);
    EXPECT_TRUE(isNumber);
    // A password the tag does not acknowledge: no counter, and nothing to tell.
    EXPECT_EQ(run(ops.readNTagCounter(QStringLiteral("99999999"))), QString());
    run(ops.readNTagCounter(QStringLiteral("11223344"))).toInt(&isNumber);
    EXPECT_TRUE(isNumber);

    EXPECT_TRUE(run(ops.setNTagAccessConfig(16, false, 3)));
    const rfid::NtagAccessConfiguration access = run(ops.getNTagAccessConfig());
    EXPECT_EQ(access.page, 16);
    EXPECT_FALSE(access.readProtection);
    EXPECT_EQ(access.authLimit, 3);
    EXPECT_EQ(takeMessages(),
              (QStringList{info(QStringLiteral("Successfully wrote data to tag ")),
                           info(QStringLiteral("Successfully wrote auth on tag "))}));

    // This lock cannot be undone, so it follows all the configuration writes that have to succeed.
    // The modulation write after it must be refused.
    run(ops.lockNTagConfigsPermanently());
    EXPECT_TRUE(run(ops.getNTagConfigsLocked()));
    EXPECT_FALSE(run(ops.setNTagModulationConfig(true)));
    run(ops.lockNTagPagePermanently(5));
    run(ops.writeHfTagData(5, QStringLiteral("01020304")));
    // Freezing the lock bits for page 6 comes before locking the page itself, so the page lock is
    // what fails.
    run(ops.lockNTagBlockLockPermanently(6));
    run(ops.lockNTagPagePermanently(6));
    // Configuration, page and block locks share one success text, so only the position in the list
    // tells which call produced it.
    EXPECT_EQ(takeMessages(),
              (QStringList{info(QStringLiteral("Successfully locked configs for tag ")),
                           error(QStringLiteral("Failed to write modulation config on tag ")),
                           info(QStringLiteral("Successfully locked configs for tag ")),
                           error(QStringLiteral("Failed to write data to tag ")),
                           info(QStringLiteral("Successfully locked configs for tag ")),
                           error(QStringLiteral("Failed to lock configs for tag "))}));
}

TEST_F(HfTagOperationsSimTest, NtagConfigurationFallsBackWhenNothingCanBeRead) {
    // A Mifare Classic tag has no NTAG configuration: every read gives the screen's defaults.
    prepare(rfid::TagType::MFC_1k, QStringLiteral("ISO14A"));
    services::HfTagOperations& ops = operations();
    // The getters neither throw nor return an empty optional when the read fails; they give a
    // complete default configuration and leave one error each.
    const rfid::NtagAccessConfiguration access = run(ops.getNTagAccessConfig());
    const rfid::NtagMirrorConfiguration mirror = run(ops.getNTagMirrorConfig());
    const rfid::NtagCounterConfiguration counter = run(ops.getNTagCounterConfig());
    EXPECT_EQ((std::tuple{access.page, access.readProtection, access.authLimit}),
              (std::tuple{4, false, 0}));
    EXPECT_EQ((std::tuple{mirror.mode, mirror.page, mirror.byte}),
              (std::tuple{rfid::NtagMirrorMode::off, 4, 0}));
    EXPECT_EQ((std::tuple{counter.enabled, counter.passwordProtected}), (std::tuple{false, false}));
    // A false result alone could also be a real setting. The fourth error message is what marks it
    // as the fallback.
    EXPECT_FALSE(run(ops.getNTagModulationConfig()));
    EXPECT_EQ(takeMessages(),
              (QStringList{error(QStringLiteral("Failed to get access config for tag ")),
                           error(QStringLiteral("Failed to get mirror config for tag ")),
                           error(QStringLiteral("Failed to get counter config for tag ")),
                           error(QStringLiteral("Failed to get modulation config for tag "))}));
}

}  // namespace
}  // namespace tagbench
