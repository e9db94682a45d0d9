// Mifare Classic on the simulated reader: sector authentication, value blocks through the
// transfer buffer (a negative increment decrements), keys and access conditions.

#include "hf_sim_session.h"

using namespace tagbench::simtest;

namespace {

const QByteArray kDefaultKey = "FFFFFFFFFFFF";

// Each test gets a fresh fixture, so it starts with a selected card that is not authenticated and
// block 4 holding 100. Keys, values and access bits changed in one test do not reach the next.
class HfMifare : public HfSimTest {
protected:
    void SetUp() override {
        open();
        select("MFC_1k");
    }
};

TEST_F(HfMifare, AuthenticateIncrementDecrementAndTransferAValue) {
    // Authenticating with block 5 opens the whole sector, block 4 included, and the key may be in
    // lower case. The value then goes 100 + 25 = 125, 125 - 130 = -5 and -5 + 5 = 0, each time
    // visible only after the transfer, which also empties the buffer. The raw read shows the
    // layout: -7 is F9FFFFFF with the lowest byte first, its inverse is 06000000, and the address
    // 200 is C8 with the inverse 37.
    run({
        {"AT+RVL=4", {"+RVL: <NOT AUTHENTICATED>", "ERROR"}},
        {"AT+AUT=4,FFFFFFFFFFFE,A", {"+AUT: <AUTHENTICATION FAILED>", "ERROR"}},
        {"AT+RVL=4", {"+RVL: <NOT AUTHENTICATED>", "ERROR"}},
        {"AT+AUT=5,ffffffffffff,A", {"OK"}},
        {"AT+RVL=4", {"+RVL: 100,4", "OK"}},
        // Increment and restore fill the transfer buffer; only the transfer writes a block.
        {"AT+IVL=4,25", {"OK"}},
        {"AT+RVL=4", {"+RVL: 100,4", "OK"}},
        {"AT+TXF=4", {"OK"}},
        {"AT+RVL=4", {"+RVL: 125,4", "OK"}},
        {"AT+TXF=4", {"+TXF: <TRANSFER BUFFER EMPTY>", "ERROR"}},
        {"AT+IVL=4,-130", {"OK"}},
        {"AT+TXF=4", {"OK"}},
        {"AT+RVL=4", {"+RVL: -5,4", "OK"}},
        {"AT+IVL=4,+5", {"OK"}},
        {"AT+TXF=4", {"OK"}},
        {"AT+RVL=4", {"+RVL: 0,4", "OK"}},
        // Restore and transfer copy a value, with its address, into another block.
        {"AT+RVL=6", {"+RVL: <NOT A VALUE BLOCK>", "ERROR"}},
        {"AT+RSVL=4", {"OK"}},
        {"AT+TXF=6", {"OK"}},
        {"AT+RVL=6", {"+RVL: 0,4", "OK"}},
        {"AT+WVL=5,-7,200", {"OK"}},
        {"AT+RVL=5", {"+RVL: -7,200", "OK"}},
        {"AT+READ=5", {"+READ: F9FFFFFF06000000F9FFFFFFC837C837", "OK"}},
    });
}

TEST_F(HfMifare, ValuesThatWouldWrapAreRefusedAndLeaveTheBlock) {
    // Values are signed 32-bit numbers. 2147483600 + 48 is one above the maximum 2147483647, so it
    // is refused and leaves nothing to transfer, while 47 lands exactly on it. From there,
    // subtracting 4294967295 reaches the minimum -2147483648, and one more in either step is
    // refused.
    run({
        {"AT+AUT=4,FFFFFFFFFFFF,B", {"OK"}},
        {"AT+WVL=4,2147483600,4", {"OK"}},
        {"AT+IVL=4,48", {"+IVL: <VALUE OUT OF RANGE>", "ERROR"}},
        {"AT+TXF=4", {"+TXF: <TRANSFER BUFFER EMPTY>", "ERROR"}},
        {"AT+IVL=4,47", {"OK"}},
        {"AT+TXF=4", {"OK"}},
        {"AT+RVL=4", {"+RVL: 2147483647,4", "OK"}},
        {"AT+IVL=4,-4294967296", {"+IVL: <VALUE OUT OF RANGE>", "ERROR"}},
        {"AT+IVL=4,-4294967295", {"OK"}},
        {"AT+TXF=4", {"OK"}},
        {"AT+RVL=4", {"+RVL: -2147483648,4", "OK"}},
        {"AT+IVL=4,-1", {"+IVL: <VALUE OUT OF RANGE>", "ERROR"}},
        {"AT+RVL=4", {"+RVL: -2147483648,4", "OK"}},
    });
}

TEST_F(HfMifare, ValueCommandsCheckTheirArgumentsAndBlocks) {
    run({{"AT+AUT=4,FFFFFFFFFFFF,A", {"OK"}}});
    // The cases separate malformed arguments from well-formed ones that do not fit. An increment
    // of 4294967296 is still read as a number and found out of range, while 4294967297 already
    // counts as invalid. Block 7 is the trailer of the open sector, block 8 belongs to the next
    // sector, and block 64 is past the card's end.
    const Step refused[] = {
        {"AT+IVL=4", {"+IVL: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+IVL=4,1x", {"+IVL: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+IVL=4,-", {"+IVL: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+IVL=4,4294967297", {"+IVL: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+IVL=4,4294967296", {"+IVL: <VALUE OUT OF RANGE>", "ERROR"}},
        {"AT+WVL=4,2147483648,4", {"+WVL: <VALUE OUT OF RANGE>", "ERROR"}},
        {"AT+WVL=4,1,256", {"+WVL: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+WVL=4,1", {"+WVL: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+RVL=x", {"+RVL: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+RVL=7", {"+RVL: <NOT A DATA BLOCK>", "ERROR"}},
        {"AT+RVL=8", {"+RVL: <NOT AUTHENTICATED>", "ERROR"}},
        {"AT+RVL=64", {"+RVL: <Illegal block for MFC_1k: 64 [0-63]>", "ERROR"}},
        {"AT+IVL=5,1", {"+IVL: <NOT A VALUE BLOCK>", "ERROR"}},
        {"AT+RSVL=5", {"+RSVL: <NOT A VALUE BLOCK>", "ERROR"}},
        {"AT+TXF=7", {"+TXF: <NOT A DATA BLOCK>", "ERROR"}},
        {"AT+AUT=64,FFFFFFFFFFFF,A", {"+AUT: <Illegal block for MFC_1k: 64 [0-63]>", "ERROR"}},
        {"AT+AUT=4,FFFFFFFFFFF,A", {"+AUT: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+AUT=4,FFFFFFFFFFFG,A", {"+AUT: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+AUT=4,FFFFFFFFFFFF,C", {"+AUT: <INVALID ARGUMENTS>", "ERROR"}},
    };
    for (const Step& step : refused) {
        // The read after each refusal needs the authentication from the start of the test and the
        // untouched value 100. A malformed AT+AUT must therefore leave the sector open, unlike an
        // attempt with a wrong key.
        EXPECT_EQ(command(step.command), step.answer) << step.command.constData();
        // None of them touched the value or the authentication.
        EXPECT_EQ(command("AT+RVL=4"), (QList<QByteArray>{"+RVL: 100,4", "OK"}))
            << step.command.constData();
    }
}

TEST_F(HfMifare, AuthenticationEndsWithTheSelectionOrAFailedAttempt) {
    // Selecting the same card again does not bring back its authentication, and the increment
    // prepared before is gone from the transfer buffer. A wrong key also closes the sector that
    // was open, and opening the sector of block 8 does not reopen that of block 4.
    run({
        {"AT+AUT=4,FFFFFFFFFFFF,A", {"OK"}},
        {"AT+IVL=4,1", {"OK"}},
        {"AT+DEL", {"OK"}},
        {"AT+SEL=" + uid("MFC_1k"), {"OK"}},
        {"AT+RVL=4", {"+RVL: <NOT AUTHENTICATED>", "ERROR"}},
        {"AT+AUT=4,FFFFFFFFFFFF,A", {"OK"}},
        {"AT+TXF=4", {"+TXF: <TRANSFER BUFFER EMPTY>", "ERROR"}},
        {"AT+AUT=4,000000000000,B", {"+AUT: <AUTHENTICATION FAILED>", "ERROR"}},
        {"AT+RVL=4", {"+RVL: <NOT AUTHENTICATED>", "ERROR"}},
        // Another sector's authentication leaves this one.
        {"AT+AUT=8,FFFFFFFFFFFF,A", {"OK"}},
        {"AT+RVL=4", {"+RVL: <NOT AUTHENTICATED>", "ERROR"}},
    });
    select("NTAG_213");
    run({{"AT+AUT=4,FFFFFFFFFFFF,A", {"+AUT: <NOT SUPPORTED BY NTAG_213>", "ERROR"}}});
}

TEST_F(HfMifare, KeysAndAccessBitsFollowTheAccessConditions) {
    // Keys and access bits change in steps that each depend on the one before. The open
    // authentication outlasts a key change, so AT+GAB and AT+READ still work right after the first
    // AT+SKO. With 011 on the trailer and 000 on the data blocks, the access bytes become 7F0788,
    // where each bit is stored once plain and once inverted. AT+SKO=7 with 001 restores the keys
    // but leaves block 4 at 110, so with key A the value can only go down, from 100 to 99. Block
    // 12 lies in another sector.
    run({
        {"AT+GAB=7", {"+GAB: <NOT AUTHENTICATED>", "ERROR"}},
        {"AT+AUT=7,FFFFFFFFFFFF,A", {"OK"}},
        {"AT+GAB=7", {"+GAB: 001", "OK"}},
        {"AT+GAB=4", {"+GAB: 000", "OK"}},
        // Transport configuration: key A writes keys and access bits.
        {"AT+SKO=7,A0A1A2A3A4A5,B0B1B2B3B4B5,011", {"OK"}},
        {"AT+GAB=7", {"+GAB: 011", "OK"}},
        // Key B is no longer readable, and the access bytes are consistent.
        {"AT+READ=7", {"+READ: 0000000000007F078869000000000000", "OK"}},
        // Under 011 only key B writes keys and access bits.
        {"AT+SKO=7,A0A1A2A3A4A5,B0B1B2B3B4B5", {"+SKO: <ACCESS DENIED>", "ERROR"}},
        {"AT+AUT=4,FFFFFFFFFFFF,A", {"+AUT: <AUTHENTICATION FAILED>", "ERROR"}},
        {"AT+AUT=4,B0B1B2B3B4B5,B", {"OK"}},
        {"AT+SKO=4,A0A1A2A3A4A5,B0B1B2B3B4B5,110", {"OK"}},
        {"AT+GAB=4", {"+GAB: 110", "OK"}},
        {"AT+SKO=7,FFFFFFFFFFFF,FFFFFFFFFFFF,001", {"OK"}},
        {"AT+AUT=4,FFFFFFFFFFFF,A", {"OK"}},
        // Block 4 under 110: key A may decrement (a negative increment) but not increment.
        {"AT+IVL=4,1", {"+IVL: <ACCESS DENIED>", "ERROR"}},
        {"AT+IVL=4,-1", {"OK"}},
        {"AT+TXF=4", {"OK"}},
        {"AT+RVL=4", {"+RVL: 99,4", "OK"}},
        {"AT+WVL=4,5,4", {"+WVL: <ACCESS DENIED>", "ERROR"}},
        {"AT+SKO=7,FFFFFFFFFFFF,FFFFFFFFFFFF,0", {"+SKO: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+SKO=7,FFFFFFFFFFFF,FFFFFFFFFF", {"+SKO: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+SKO=12,FFFFFFFFFFFF,FFFFFFFFFFFF", {"+SKO: <NOT AUTHENTICATED>", "ERROR"}},
    });
}

TEST_F(HfMifare, LockedAccessBitsStayLocked) {
    // Under 100 the two rights part. Key A can change nothing, and key B is refused as soon as the
    // command carries access bits, but may set new keys when they are left out. The login with
    // A1A1A1A1A1A1 proves that the new key B was stored, and the last query that the bits are
    // still 100.
    run({
        {"AT+AUT=3,FFFFFFFFFFFF,A", {"OK"}},
        // 100: keys written with key B only, access bits by nobody.
        {"AT+SKO=3,FFFFFFFFFFFF,FFFFFFFFFFFF,100", {"OK"}},
        {"AT+SKO=3,FFFFFFFFFFFF,FFFFFFFFFFFF,001", {"+SKO: <ACCESS DENIED>", "ERROR"}},
        {"AT+AUT=3,FFFFFFFFFFFF,B", {"OK"}},
        {"AT+SKO=3,FFFFFFFFFFFF,FFFFFFFFFFFF,001", {"+SKO: <ACCESS DENIED>", "ERROR"}},
        {"AT+SKO=3,FFFFFFFFFFFF,A1A1A1A1A1A1", {"OK"}},
        {"AT+AUT=3,A1A1A1A1A1A1,B", {"OK"}},
        {"AT+GAB=3", {"+GAB: 100", "OK"}},
    });
}

}  // namespace

namespace {

// A 4K card: 32 sectors of four blocks, then eight of sixteen whose blocks share their access
// conditions in groups of five; per-sector keys from the command line are enforced.
TEST_F(HfSimTest, FourKCardsAndPerSectorKeys) {
    open({"--model", "BENCHTAG_NFC", "--tags", "12", "--mfc-key", "1:A0A1A2A3A4A5:B0B1B2B3B4B5",
          "--mfc-key", "39:D3F7D3F7D3F7:FFFFFFFFFFFF"});
    select("MFC_4k");
    run({
        {"AT+READ=256", {"+READ: <Illegal block for MFC_4k: 256 [0-255]>", "ERROR"}},
        {"AT+AUT=4,FFFFFFFFFFFF,A", {"+AUT: <AUTHENTICATION FAILED>", "ERROR"}},
        {"AT+AUT=4,A0A1A2A3A4A5,A", {"OK"}},
        {"AT+AUT=7,B0B1B2B3B4B5,B", {"OK"}},
        {"AT+AUT=128,FFFFFFFFFFFF,A", {"OK"}},
        // Block 128 to 143 is sector 32: one authentication opens all sixteen, 143 is its trailer.
        {"AT+READ=142", {"+READ: 00000000000000000000000000000000", "OK"}},
        {"AT+READ=143", {"+READ: 000000000000FF078069FFFFFFFFFFFF", "OK"}},
        {"AT+WRT=143,00000000000000000000000000000000", {"+WRT: <SECTOR TRAILER>", "ERROR"}},
        {"AT+READ=144", {"+READ: <NOT AUTHENTICATED>", "ERROR"}},
        // Group 1 (blocks 133 to 137) made read-only leaves group 0 writable.
        {"AT+SKO=133,FFFFFFFFFFFF,FFFFFFFFFFFF,010", {"OK"}},
        {"AT+GAB=137", {"+GAB: 010", "OK"}},
        {"AT+GAB=138", {"+GAB: 000", "OK"}},
        {"AT+WRT=137,11111111111111111111111111111111", {"+WRT: <ACCESS DENIED>", "ERROR"}},
        {"AT+WRT=132,11111111111111111111111111111111", {"OK"}},
        {"AT+READ=143", {"+READ: 000000000000DF078269FFFFFFFFFFFF", "OK"}},
        {"AT+AUT=255,FFFFFFFFFFFF,A", {"+AUT: <AUTHENTICATION FAILED>", "ERROR"}},
        {"AT+AUT=255,D3F7D3F7D3F7,A", {"OK"}},
    });
    // The manufacturer block names a 4K card (SAK 18).
    run({{"AT+AUT=0,FFFFFFFFFFFF,A", {"OK"}}});
    EXPECT_EQ(dataOf(command("AT+READ=0"), "+READ").value(0).mid(10, 2), "18");
}

// The third ISO 15693 tag of the cycle is larger and comes NDEF formatted.
TEST_F(HfSimTest, LargerIso15TagIsNdefFormatted) {
    open({"--model", "BENCHTAG_NFC", "--tags", "12"});
    QByteArray second;
    for (const QByteArray& uid : uids("ISO15")) {
        ASSERT_EQ(command("AT+SEL=" + uid), QList<QByteArray>{"OK"});
        if (dataOf(command("AT+READ=0"), "+READ").value(0).startsWith("E140")) {
            second = uid;
        }
    }
    ASSERT_FALSE(second.isEmpty());
    ASSERT_EQ(command("AT+SEL=" + second), QList<QByteArray>{"OK"});
    run({
        {"AT+READ=0", {"+READ: E1402701", "OK"}},  // (80 * 4 - 4) / 8 = 39 = 0x27
        {"AT+READ=1", {"+READ: 0300FE00", "OK"}},
        {"AT+READ=80", {"+READ: <Illegal block for ISO15: 80 [0-79]>", "ERROR"}},
    });
}

}  // namespace
