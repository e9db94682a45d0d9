// Blocks of every HF tag kind, ISO 15693 AFI and DSFID, and raw ISO 15693 and ISO 14443 requests.

#include <algorithm>

#include "hf_sim_session.h"

using namespace tagbench::simtest;

namespace {

// Turns the order of the bytes around, not that of the hex digits: "E00401" becomes "0104E0".
// Going through the raw bytes keeps each pair of digits together.
QByteArray reversedHex(const QByteArray& hex) {
    QByteArray bytes = QByteArray::fromHex(hex);
    std::reverse(bytes.begin(), bytes.end());
    return bytes.toHex().toUpper();
}

// Builds the refusal a reader gives for a block outside the tag's memory. illegal("READ", "ISO15",
// 28, 27) gives "+READ: <Illegal block for ISO15: 28 [0-27]>".
QByteArray illegal(const QByteArray& name, const char* type, int block, int last) {
    return "+" + name + ": <Illegal block for " + type + ": " + QByteArray::number(block) + " [0-" +
           QByteArray::number(last) + "]>";
}

// One tag kind with a block that can be written and the data for it. lastBlock is the highest
// valid number, not a count, so lastBlock + 1 is the first block to be refused.
struct BlockCase {
    const char* type;
    const char* authenticate;  // Mifare Classic: the sector's authentication, else empty
    int block;
    const char* data;  // as written; read back in upper case
    int lastBlock;
};

// The length of the data also fixes the block size: 8 hex digits for four bytes, 32 for the
// sixteen of Mifare Classic. MF_UL writes its very last block, 15, so that both sides of the limit
// are tried. The two Mifare Classic kinds authenticate with different keys, A and B, and some data
// is in lower case to show that it reads back in upper case.
const BlockCase kBlockCases[] = {
    {"ISO15", "", 4, "0a0b0c0d", 27},
    {"NTAG_213", "", 4, "0A0B0C0D", 44},
    {"MF_UL_EV1", "", 15, "01020304", 19},
    {"MF_UL", "", 15, "CAFEBABE", 15},
    {"MFC_1k", "AT+AUT=9,FFFFFFFFFFFF,A", 9, "00112233445566778899aabbccddeeff", 63},
    {"MF_MINI", "AT+AUT=17,FFFFFFFFFFFF,B", 17, "FFEEDDCCBBAA99887766554433221100", 19},
};

class HfBlocks : public HfSimTest {};

TEST_F(HfBlocks, BlocksReadAndWriteWithinTheRangeOfEachKind) {
    open();
    for (const BlockCase& c : kBlockCases) {
        SCOPED_TRACE(c.type);
        select(c.type);
        if (*c.authenticate != '\0') {
            EXPECT_EQ(command(c.authenticate), QList<QByteArray>{"OK"});
        }
        const QByteArray block = QByteArray::number(c.block);
        const QByteArray data = c.data;
        // Read before the script runs, because the first write in it is refused and the read after
        // that must still show this value.
        const QByteArray before = dataOf(command("AT+READ=" + block), "+READ").value(0);
        EXPECT_EQ(before.size(), data.size());
        const QByteArray beyond = QByteArray::number(c.lastBlock + 1);
        // Cutting two digits removes one whole byte, so the data is still valid hex and only its
        // length is wrong. The order matters: refused write, unchanged block, good write, new
        // content, and then the first block past the end for both commands.
        run({
            {"AT+WRT=" + block + "," + data.left(data.size() - 2),
             {"+WRT: <INVALID DATA LENGTH>", "ERROR"}},
            {"AT+READ=" + block, {"+READ: " + before, "OK"}},
            {"AT+WRT=" + block + "," + data, {"OK"}},
            {"AT+READ=" + block, {"+READ: " + data.toUpper(), "OK"}},
            {"AT+READ=" + beyond, {illegal("READ", c.type, c.lastBlock + 1, c.lastBlock), "ERROR"}},
            {"AT+WRT=" + beyond + "," + data,
             {illegal("WRT", c.type, c.lastBlock + 1, c.lastBlock), "ERROR"}},
        });
    }
    select("ISO15");
    run({{"AT+READ=80", {"+READ: <Illegal block for ISO15: 80 [0-27]>", "ERROR"}}});
}

TEST_F(HfBlocks, TheOptionFlagIsTakenAndAWriteChangesOnlyTheSelectedTag) {
    open();
    const QList<QByteArray> iso15 = uids("ISO15");
    ASSERT_EQ(iso15.size(), 2);
    // Reading a tag's blocks selects that tag and leaves it selected. That is why the first tag
    // has to be selected again before the writes below, after the second one has been read.
    const auto blocks = [this](const QByteArray& uid) {
        command("AT+SEL=" + uid);
        return QList<QByteArray>{command("AT+READ=2").value(0), command("AT+READ=3").value(0)};
    };
    const QList<QByteArray> first = blocks(iso15[0]);
    const QList<QByteArray> second = blocks(iso15[1]);
    command("AT+SEL=" + iso15[0]);
    // The last argument may be 0 or 1. The write with 2 is refused before it touches the tag, so
    // block 2 keeps 22222222 and not 33333333.
    run({
        {"AT+WRT=2,11111111,1", {"OK"}},
        {"AT+WRT=2,22222222,0", {"OK"}},
        {"AT+WRT=2,33333333,2", {"+WRT: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+READ=2", {"+READ: 22222222", "OK"}},
    });
    EXPECT_EQ(blocks(iso15[0]), (QList<QByteArray>{"+READ: 22222222", first[1]}));
    // The second tag is of the same kind, so a write that went by type and not by selection would
    // show up here.
    EXPECT_EQ(blocks(iso15[1]), second);
}

TEST_F(HfBlocks, BlockCommandsNeedASelectedTagWithMemory) {
    open();
    // The script walks through three states: nothing selected, a tag without block access, and a
    // tag with blocks, where only the arguments are wrong. Deselecting at the end must bring back
    // the first answer.
    run({
        {"AT+READ=0", {"+READ: <NO TAG SELECTED>", "ERROR"}},
        {"AT+WRT=0,00000000", {"+WRT: <NO TAG SELECTED>", "ERROR"}},
        {"AT+SEL=" + uid("MF_DESFIRE_EV2"), {"OK"}},
        {"AT+READ=0", {"+READ: <NOT SUPPORTED BY MF_DESFIRE_EV2>", "ERROR"}},
        {"AT+WRT=0,00000000", {"+WRT: <NOT SUPPORTED BY MF_DESFIRE_EV2>", "ERROR"}},
        {"AT+SEL=" + uid("ISO15"), {"OK"}},
        {"AT+READ=x", {"+READ: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+READ=-1", {"+READ: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+READ=", {"+READ: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+WRT=4", {"+WRT: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+WRT=4,0A0B0C0G", {"+WRT: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+WRT=4,", {"+WRT: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+DEL", {"OK"}},
        {"AT+READ=0", {"+READ: <NO TAG SELECTED>", "ERROR"}},
    });
}

// A tag kind and the commands to run once a tag of that kind is selected. Steps build on the ones
// before them, so their order counts.
struct ProtectedCase {
    const char* type;
    QList<Step> script;
};

TEST_F(HfBlocks, ReadOnlyAndLockedBlocksRefuseWrites) {
    open();
    // Block 3 of the NTAG starts as E1101200. Writing 00000001 gives E1101201, because the new
    // bits are joined to the old ones and the zeros clear nothing. On the MFC_1k, authenticating
    // for block 1 opens blocks 0 to 3, with the sector trailer in block 3. Block 4 is the first of
    // the next sector and stays closed before and after.
    const ProtectedCase cases[] = {
        {"NTAG_213",
         {
             {"AT+WRT=0,00000000", {"+WRT: <BLOCK READ ONLY>", "ERROR"}},
             {"AT+WRT=2,00000000", {"+WRT: <BLOCK READ ONLY>", "ERROR"}},
             {"AT+WRT=40,FFFFFFFF", {"+WRT: <BLOCK READ ONLY>", "ERROR"}},
             // The capability container only takes more bits.
             {"AT+WRT=3,00000001", {"OK"}},
             {"AT+READ=3", {"+READ: E1101201", "OK"}},
             // Password and acknowledge never read back.
             {"AT+READ=43", {"+READ: 00000000", "OK"}},
             {"AT+READ=44", {"+READ: 00000000", "OK"}},
         }},
        {"MFC_1k",
         {
             {"AT+READ=4", {"+READ: <NOT AUTHENTICATED>", "ERROR"}},
             {"AT+AUT=1,FFFFFFFFFFFF,A", {"OK"}},
             {"AT+WRT=0,00000000000000000000000000000000", {"+WRT: <BLOCK READ ONLY>", "ERROR"}},
             {"AT+WRT=3,00000000000000000000000000000000", {"+WRT: <SECTOR TRAILER>", "ERROR"}},
             // Key A never reads back; transport access bytes FF0780, key B readable.
             {"AT+READ=3", {"+READ: 000000000000FF078069FFFFFFFFFFFF", "OK"}},
             {"AT+READ=4", {"+READ: <NOT AUTHENTICATED>", "ERROR"}},
             {"AT+WRT=4,00000000000000000000000000000000", {"+WRT: <NOT AUTHENTICATED>", "ERROR"}},
         }},
    };
    for (const ProtectedCase& c : cases) {
        SCOPED_TRACE(c.type);
        select(c.type);
        run(c.script);
    }
    // The manufacturer block starts with the UID.
    const QByteArray block0 = dataOf(command("AT+READ=0"), "+READ").value(0);
    EXPECT_TRUE(block0.startsWith(uid("MFC_1k"))) << block0.constData();
}

TEST_F(HfBlocks, AfiAndDsfidAreWrittenAndLockedForGood) {
    open();
    select("ISO15");
    // The front part of the system information: flags 00, information flags 0F and the UID, lowest
    // byte first. DSFID and AFI follow in that order, then 1B for the highest block number, 27,
    // and 03 for blocks of four bytes, since both are sent less one.
    const QByteArray info = "+REQ: 000F" + reversedHex(uid("ISO15"));
    // Writes come before the locks because nothing undoes a lock within this script. Locking the
    // AFI leaves the DSFID writable, so CD still gets in, and the last information shows CD07:
    // neither 08 nor EF was stored. AT+WAFI=7,1 reports its arguments although the AFI is locked
    // by then, so the arguments are checked first.
    run({
        {"AT+RRQ=022B",
         {info + "0000"
                 "1B0301",
          "OK"}},
        {"AT+WAFI=07,1", {"OK"}},
        {"AT+WDSFID=ab,0", {"OK"}},
        {"AT+RRQ=022B",
         {info + "AB07"
                 "1B0301",
          "OK"}},
        {"AT+LAFI=0", {"OK"}},
        {"AT+WAFI=08,0", {"+WAFI: <AFI LOCKED>", "ERROR"}},
        {"AT+LAFI=1", {"+LAFI: <AFI LOCKED>", "ERROR"}},
        {"AT+WDSFID=cd,1", {"OK"}},
        {"AT+LDSFID=1", {"OK"}},
        {"AT+WDSFID=ef,0", {"+WDSFID: <DSFID LOCKED>", "ERROR"}},
        {"AT+LDSFID=0", {"+LDSFID: <DSFID LOCKED>", "ERROR"}},
        {"AT+RRQ=022B",
         {info + "CD07"
                 "1B0301",
          "OK"}},
        {"AT+WAFI=7,1", {"+WAFI: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+WAFI=07", {"+WAFI: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+WDSFID=ab,2", {"+WDSFID: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+LAFI=", {"+LAFI: <INVALID ARGUMENTS>", "ERROR"}},
    });
    select("NTAG_213");
    run({
        {"AT+WAFI=07,1", {"+WAFI: <NOT SUPPORTED BY NTAG_213>", "ERROR"}},
        {"AT+LAFI=0", {"+LAFI: <NOT SUPPORTED BY NTAG_213>", "ERROR"}},
        {"AT+WDSFID=07,1", {"+WDSFID: <NOT SUPPORTED BY NTAG_213>", "ERROR"}},
        {"AT+LDSFID=0", {"+LDSFID: <NOT SUPPORTED BY NTAG_213>", "ERROR"}},
    });
}

TEST_F(HfBlocks, RawIso15RequestsReachTheTagAsFrames) {
    open();
    const QList<QByteArray> iso15 = uids("ISO15");
    ASSERT_EQ(iso15.size(), 2);
    select("ISO15");
    // Taken now because the script overwrites block 3 and then locks it.
    const QByteArray block3 = dataOf(command("AT+READ=3"), "+READ").value(0);
    // Flags 22 ask for the high data rate and mark the request as addressed, so the UID of the
    // second tag follows the command code 2B. The session has a tag selected by type, which need
    // not be this one.
    const QByteArray addressed =
        "22"
        "2B" +
        reversedHex(iso15[1]);
    // The whole script is built before its first command runs, so the reads of blocks 1 and 2
    // inside it happen up front. That works as no step changes those two. In 02230102 the count is
    // sent less one: start at 1, then 02 for three blocks, 1 to 3. Flags 42 ask for the lock state
    // in front of the data, which is 00 before the lock request 022203 and 01 after it. Block 1C
    // is 28, the first one past the end.
    run({
        // The UID goes least significant byte first; the addressed tag need not be selected.
        {"AT+RRQ=" + addressed, {"+REQ: 000F" + reversedHex(iso15[1]) + "00001B0301", "OK"}},
        {"AT+RRQ=022003", {"+REQ: 00" + block3, "OK"}},
        {"AT+RRQ=422003", {"+REQ: 0000" + block3, "OK"}},
        {"AT+WRQ=022103a1b2c3d4", {"+REQ: 00", "OK"}},
        {"AT+READ=3", {"+READ: A1B2C3D4", "OK"}},
        {"AT+RRQ=02230102",
         {"+REQ: 00" + dataOf(command("AT+READ=1"), "+READ").value(0) +
              dataOf(command("AT+READ=2"), "+READ").value(0) + "A1B2C3D4",
          "OK"}},
        // Tag errors are frames too: flags 01 and the error code.
        {"AT+WRQ=022203", {"+REQ: 00", "OK"}},
        {"AT+WRQ=022203", {"+REQ: 0111", "OK"}},
        {"AT+WRQ=02210355667788", {"+REQ: 0112", "OK"}},
        {"AT+WRT=3,55667788", {"+WRT: <BLOCK LOCKED>", "ERROR"}},
        {"AT+RRQ=422003", {"+REQ: 0001A1B2C3D4", "OK"}},
        {"AT+RRQ=02201C", {"+REQ: 0110", "OK"}},
        {"AT+RRQ=0220", {"+REQ: 0102", "OK"}},
        {"AT+RRQ=0299", {"+REQ: 0101", "OK"}},
        // Requests the reader cannot deliver.
        {"AT+RRQ=22200102030405060708", {"+REQ: <NO TAG RESPONSE>", "ERROR"}},
        {"AT+RRQ=02", {"+REQ: <INVALID REQUEST>", "ERROR"}},
        {"AT+RRQ=022", {"+REQ: <INVALID REQUEST>", "ERROR"}},
        {"AT+RRQ=02XY", {"+REQ: <INVALID REQUEST>", "ERROR"}},
        {"AT+RRQ=", {"+REQ: <INVALID REQUEST>", "ERROR"}},
    });
    // Unaddressed requests go to the selected tag, which has to speak ISO 15693.
    select("NTAG_213");
    // The same request fails or works depending on its address: without a UID it goes to the NTAG,
    // which does not answer, and with one it still finds the ISO 15693 tag.
    run({
        {"AT+RRQ=022B", {"+REQ: <NO TAG RESPONSE>", "ERROR"}},
        {"AT+RRQ=" + addressed, {"+REQ: 000F" + reversedHex(iso15[1]) + "00001B0301", "OK"}},
        {"AT+DEL", {"OK"}},
        {"AT+WRQ=022B", {"+REQ: <NO TAG SELECTED>", "ERROR"}},
    });
}

TEST_F(HfBlocks, RawIso14RequestsReachTheSelectedTag) {
    open();
    const QByteArray ntag = uid("NTAG_213");
    const QByteArray bytes = QByteArray::fromHex(ntag);
    // A seven-byte UID is stored with two check bytes. The first covers the cascade tag 0x88 and
    // UID bytes 0 to 2, the second covers bytes 3 to 6. The cast is there because XOR on char
    // yields an int.
    const char bcc0 = static_cast<char>(0x88 ^ bytes[0] ^ bytes[1] ^ bytes[2]);
    const char bcc1 = static_cast<char>(bytes[3] ^ bytes[4] ^ bytes[5] ^ bytes[6]);
    // Page 0 holds three UID bytes and their check byte, page 1 the other four UID bytes. The
    // second check byte opens page 2.
    const QByteArray pages01 = (bytes.left(3) + bcc0 + bytes.mid(3)).toHex().toUpper();
    const QByteArray page2 = (QByteArray(1, bcc1).toHex() + "480000").toUpper();
    select("NTAG_213");
    // The read at 2B starts at page 43 and takes 43, 44, 0 and 1. The first two hide the password
    // and acknowledge, hence sixteen zeros before the UID pages. 2D is page 45, past the last page
    // 44, and gets a NAK. The raw write to page 4 is confirmed with 0A and must be visible to
    // AT+READ as well.
    run({
        {"AT+REQ14=60", {"+REQ14: 0004040201000F03", "OK"}},
        {"AT+REQ14=3000", {"+REQ14: " + pages01 + page2 + "E1101200", "OK"}},
        {"AT+REQ14=a2040a0b0c0d", {"+REQ14: 0A", "OK"}},
        {"AT+READ=4", {"+READ: 0A0B0C0D", "OK"}},
        // READ takes four pages and wraps around the end of the memory.
        {"AT+REQ14=302B", {"+REQ14: 0000000000000000" + pages01, "OK"}},
        {"AT+REQ14=302D", {"+REQ14: <NAK>", "ERROR"}},
        {"AT+REQ14=A20001020304", {"+REQ14: <NAK>", "ERROR"}},
        {"AT+REQ14=1BFFFFFFFF", {"+REQ14: 0000", "OK"}},
        {"AT+REQ14=1B00000000", {"+REQ14: <NAK>", "ERROR"}},
        {"AT+REQ14=3902", {"+REQ14: <NAK>", "ERROR"}},
        {"AT+REQ14=99", {"+REQ14: <NAK>", "ERROR"}},
        {"AT+REQ14=", {"+REQ14: <INVALID REQUEST>", "ERROR"}},
        {"AT+REQ14=300", {"+REQ14: <INVALID REQUEST>", "ERROR"}},
    });
    select("MFC_1k");
    // The value 100 is 64 in hex and is stored as 64000000, inverted as 9BFFFFFF, then plain
    // again. The address 04 alternates with its inverse FB. A raw read obeys the same
    // authentication as AT+READ, so it fails until the sector is open.
    run({
        {"AT+REQ14=3004", {"+REQ14: <NAK>", "ERROR"}},
        {"AT+AUT=4,FFFFFFFFFFFF,A", {"OK"}},
        // Block 4 of a fresh card holds the value 100 for address 4.
        {"AT+REQ14=3004", {"+REQ14: 640000009BFFFFFF6400000004FB04FB", "OK"}},
        {"AT+REQ14=60", {"+REQ14: <NAK>", "ERROR"}},
    });
    select("ISO15");
    run({{"AT+REQ14=3000", {"+REQ14: <NO TAG RESPONSE>", "ERROR"}}});
}

}  // namespace
