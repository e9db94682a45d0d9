// NTAG and Ultralight EV1 on the simulated reader: password and acknowledge, the configuration
// kept in the tag's configuration pages, the NFC counter, the mirror and the permanent locks.

#include "hf_sim_session.h"

using namespace tagbench::simtest;

namespace {

// Checks the password, configuration, counter, mirror and lock commands of NTAG and Ultralight
// tags on the simulated reader. Each test starts with an NTAG_213 selected and sends scripted
// steps whose answers must match exactly, so the order of the steps matters. Many tests set
// something by its own command and then read the raw pages, which shows that both views share the
// tag's memory. A reselection separates what belongs to the selection, such as the authentication,
// from what the tag keeps, such as settings, locks and the counter.
class HfNtag : public HfSimTest {
protected:
    void SetUp() override {
        open();
        select("NTAG_213");
    }

    // Ends the password authentication and lets the next read count again, while the tag's memory
    // stays as it was. A failed ASSERT_EQ leaves only this helper, not the test that called it.
    void reselect() {
        ASSERT_EQ(command("AT+DEL"), QList<QByteArray>{"OK"});
        select("NTAG_213");
    }
};

// Page 41 reads 50000432 for UID,4,1: 0x40 selects the UID mirror, 0x10 is byte 1, and the
// modulation bit 0x04 is clear after AT+NDCFG=0. Then come mirror page 04 and AUTH0 0x32 = 50. In
// page 42 the leading 0x15 is the enabled counter, 0x10, plus the limit of 5.
TEST_F(HfNtag, ConfigurationQueriesShowDeliveryStateAndLaterSettings) {
    run({
        {"AT+NACFG?", {"+NACFG: 255,0,0", "OK"}},
        {"AT+NMCFG?", {"+NMCFG: OFF,0,0", "OK"}},
        {"AT+NCCFG?", {"+NCCFG: 0,0", "OK"}},
        {"AT+NDCFG?", {"+NDCFG: 1", "OK"}},
        {"AT+NCLK?", {"+NCLK: 0", "OK"}},
        {"AT+NMCFG=UID,4,1", {"OK"}},
        {"AT+NDCFG=0", {"OK"}},
        {"AT+NCCFG=1,0", {"OK"}},
        {"AT+NACFG=50,0,5", {"OK"}},
        {"AT+NMCFG?", {"+NMCFG: UID,4,1", "OK"}},
        {"AT+NDCFG?", {"+NDCFG: 0", "OK"}},
        {"AT+NCCFG?", {"+NCCFG: 1,0", "OK"}},
        {"AT+NACFG?", {"+NACFG: 50,0,5", "OK"}},
        // The same settings in the configuration pages: mirror, byte, modulation and AUTH0 in
        // CFG0; counter and limit in CFG1.
        {"AT+READ=41", {"+READ: 50000432", "OK"}},
        {"AT+READ=42", {"+READ: 15050000", "OK"}},
        {"AT+NMCFG=BOTH,5,2", {"OK"}},
        {"AT+NMCFG?", {"+NMCFG: BOTH,5,2", "OK"}},
        {"AT+NMCFG=OFF,4,0", {"OK"}},
        {"AT+NMCFG?", {"+NMCFG: OFF,4,0", "OK"}},
    });
}

TEST_F(HfNtag, ConfigurationArgumentsAreChecked) {
    // Many of these lie one step outside the accepted range: mirror pages 3 and 40, byte 4, AUTH0
    // 256, limit 8, a password of seven digits. Mode words are case-sensitive, so uid is refused
    // where UID is accepted.
    const Step refused[] = {
        {"AT+NMCFG=XYZ,4,0", {"+NMCFG: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NMCFG=uid,4,0", {"+NMCFG: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NMCFG=UID,3,0", {"+NMCFG: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NMCFG=UID,40,0", {"+NMCFG: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NMCFG=UID,4,4", {"+NMCFG: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NACFG=256,0,0", {"+NACFG: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NACFG=4,2,0", {"+NACFG: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NACFG=4,0,8", {"+NACFG: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NCCFG=1", {"+NCCFG: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NDCFG=2", {"+NDCFG: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NPWD=1122334,AABB", {"+NPWD: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NPWD=11223344,AAB", {"+NPWD: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NPAUTH=112233", {"+NPAUTH: <INVALID ARGUMENTS>", "ERROR"}},
        {"AT+NLK=x", {"+NLK: <INVALID ARGUMENTS>", "ERROR"}},
    };
    for (const Step& step : refused) {
        EXPECT_EQ(command(step.command), step.answer) << step.command.constData();
    }
    // Both configuration pages still hold their delivery values, so no refused command wrote part
    // of its arguments.
    run({
        {"AT+READ=41", {"+READ: 040000FF", "OK"}},
        {"AT+READ=42", {"+READ: 00050000", "OK"}},
    });
}

TEST_F(HfNtag, FeaturesFollowTheTagKind) {
    select("MF_UL_EV1");
    // The password still has its delivery value FFFFFFFF here, and its acknowledge is 0000.
    run({
        // Ultralight EV1: password and access, but no mirror and no NFC counter.
        {"AT+NACFG?", {"+NACFG: 255,0,0", "OK"}},
        {"AT+NDCFG?", {"+NDCFG: 0", "OK"}},
        {"AT+NMCFG?", {"+NMCFG: <NOT SUPPORTED BY MF_UL_EV1>", "ERROR"}},
        {"AT+NCCFG=1,0", {"+NCCFG: <NOT SUPPORTED BY MF_UL_EV1>", "ERROR"}},
        {"AT+NCNT", {"+NCNT: <NOT SUPPORTED BY MF_UL_EV1>", "ERROR"}},
        {"AT+NPAUTH=FFFFFFFF", {"+NPAUTH: 0000", "OK"}},
    });
    // The plain Ultralight has neither password nor configuration, but its pages can be locked.
    select("MF_UL");
    run({
        {"AT+NACFG?", {"+NACFG: <NOT SUPPORTED BY MF_UL>", "ERROR"}},
        {"AT+NPWD=11223344,AABB", {"+NPWD: <NOT SUPPORTED BY MF_UL>", "ERROR"}},
        {"AT+NLK=4", {"OK"}},
    });
    select("MFC_1k");
    run({{"AT+NCLK?", {"+NCLK: <NOT SUPPORTED BY MFC_1k>", "ERROR"}}});
}

TEST_F(HfNtag, ThePasswordGuardsThePagesFromAuth0) {
    // Since a wrong password also ends in OK, only the +NPAUTH line tells success from failure.
    // AUTH0 is still 255 when AT+NACFG=10,0,0 is sent, so that change needs no authentication.
    run({
        {"AT+NPWD=11223344,AABB", {"OK"}},
        {"AT+NPAUTH=11223344", {"+NPAUTH: AABB", "OK"}},
        // A wrong password gets no acknowledge: nothing but OK.
        {"AT+NPAUTH=11223345", {"OK"}},
        {"AT+NACFG=10,0,0", {"OK"}},
    });
    reselect();
    // Page 9 lies below AUTH0 and stays writable, page 10 does not. The configuration pages lie
    // above it too, which is why AT+NDCFG=0 is refused until the password is given.
    run({
        // Without read protection only writes need the password.
        {"AT+READ=10", {"+READ: 00000000", "OK"}},
        {"AT+WRT=10,01020304", {"+WRT: <NOT AUTHENTICATED>", "ERROR"}},
        {"AT+WRT=9,01020304", {"OK"}},
        {"AT+NDCFG=0", {"+NDCFG: <NOT AUTHENTICATED>", "ERROR"}},
        {"AT+NPAUTH=11223344", {"+NPAUTH: AABB", "OK"}},
        {"AT+WRT=10,01020304", {"OK"}},
        {"AT+NACFG=10,1,0", {"OK"}},
    });
    reselect();
    // With read protection on, reading page 10 and querying the configuration need the password as
    // well. The raw frames obey the same rule: 30 0A reads page 10 and gets a NAK, and 1B with the
    // password authenticates for the AT commands that follow.
    run({
        {"AT+READ=9", {"+READ: 01020304", "OK"}},
        {"AT+READ=10", {"+READ: <NOT AUTHENTICATED>", "ERROR"}},
        {"AT+NACFG?", {"+NACFG: <NOT AUTHENTICATED>", "ERROR"}},
        {"AT+REQ14=300A", {"+REQ14: <NAK>", "ERROR"}},
        {"AT+REQ14=1B11223344", {"+REQ14: AABB", "OK"}},
        {"AT+READ=10", {"+READ: 01020304", "OK"}},
        {"AT+NACFG?", {"+NACFG: 10,1,0", "OK"}},
        // The password page never reads back.
        {"AT+READ=43", {"+READ: 00000000", "OK"}},
    });
}

TEST_F(HfNtag, TheAuthenticationLimitDisablesThePasswordForGood) {
    // The correct password after the first failure resets the count; otherwise the next failure
    // would already be the second. Two failures in a row then use up the limit, and even the
    // correct password gets a bare OK.
    run({
        {"AT+NPWD=11223344,AABB", {"OK"}},
        // A limit of 1 allows two failed attempts.
        {"AT+NACFG=255,0,1", {"OK"}},
        {"AT+NPAUTH=00000000", {"OK"}},
        {"AT+NPAUTH=11223344", {"+NPAUTH: AABB", "OK"}},
        {"AT+NPAUTH=00000000", {"OK"}},
        {"AT+NPAUTH=00000000", {"OK"}},
        {"AT+NPAUTH=11223344", {"OK"}},
    });
    // The exhausted limit is kept by the tag, so a new selection does not bring the password back.
    reselect();
    run({{"AT+NPAUTH=11223344", {"OK"}}});
}

TEST_F(HfNtag, TheNfcCounterCountsTheFirstReadAfterASelection) {
    // Two reads in one selection raise the counter by one, and asking for it with AT+NCNT does not
    // count.
    run({
        {"AT+NCNT", {"+NCNT: <NFC COUNTER DISABLED>", "ERROR"}},
        {"AT+NCCFG=1,0", {"OK"}},
        {"AT+NCNT", {"+NCNT: 0", "OK"}},
        {"AT+READ=4", {"+READ: 00000000", "OK"}},
        {"AT+READ=5", {"+READ: 00000000", "OK"}},
        {"AT+NCNT", {"+NCNT: 1", "OK"}},
    });
    reselect();
    // A raw read counts like AT+READ, so the second selection brings the counter to 2. The raw
    // counter command 39 02 returns three bytes, lowest first: 020000. The second argument of
    // AT+NCCFG puts the counter behind the password.
    run({
        {"AT+REQ14=3004", {"+REQ14: 00000000000000000000000000000000", "OK"}},
        {"AT+NCNT", {"+NCNT: 2", "OK"}},
        {"AT+REQ14=3902", {"+REQ14: 020000", "OK"}},
        {"AT+NCCFG=1,1", {"OK"}},
        {"AT+NCNT", {"+NCNT: <NOT AUTHENTICATED>", "ERROR"}},
        {"AT+NPAUTH=FFFFFFFF", {"+NPAUTH: 0000", "OK"}},
        {"AT+NCNT", {"+NCNT: 2", "OK"}},
    });
}

TEST_F(HfNtag, TheMirrorShowsUidAndCounterInUserMemory) {
    // The UID is already hex text, so toHex() encodes its characters: 04 becomes 3034. Fourteen
    // characters give 28 digits, and a page of four bytes shows eight of them.
    const QByteArray uidText = uid("NTAG_213").toHex().toUpper();  // ASCII of the UID
    // From page 4 the UID fills three pages and two bytes of page 7. Shifted by two bytes it ends
    // with page 7, so page 8 starts with the x (78) and the first three counter digits. The
    // counter reads 000001 because the first read of this selection counted. With the mirror off,
    // page 4 is zero again: the mirror changes what is read, not what is stored.
    run({
        {"AT+NCCFG=1,0", {"OK"}},
        {"AT+NMCFG=UID,4,0", {"OK"}},
        {"AT+READ=4", {"+READ: " + uidText.mid(0, 8), "OK"}},
        {"AT+READ=7", {"+READ: " + uidText.mid(24, 4) + "0000", "OK"}},
        // UID, an "x" and the counter in six hex digits, from byte 2 of page 4 on.
        {"AT+NMCFG=BOTH,4,2", {"OK"}},
        {"AT+READ=4", {"+READ: 0000" + uidText.mid(0, 4), "OK"}},
        {"AT+READ=8", {"+READ: 78303030", "OK"}},
        {"AT+READ=9", {"+READ: 30303100", "OK"}},
        {"AT+NMCFG=OFF,4,2", {"OK"}},
        {"AT+READ=4", {"+READ: 00000000", "OK"}},
    });
}

TEST_F(HfNtag, LockedPagesShowInTheLockBytes) {
    const QList<QByteArray> staticBefore = command("AT+READ=2");
    ASSERT_EQ(staticBefore.size(), 2);
    // Skips the seven characters of the +READ: prefix and keeps the first two bytes of page 2,
    // which vary with the tag. The static lock bytes are the other two.
    const QByteArray uidByte = staticBefore[0].mid(7, 4);
    // A bit shows once all its pages are locked: page 16 alone leaves the pair 16-17 unmarked.
    for (const char* page : {"3", "4", "9", "16"}) {
        ASSERT_EQ(command(QByteArray("AT+NLK=") + page), QList<QByteArray>{"OK"}) << page;
    }
    // In the static bytes 0x18 is bits 3 and 4 for pages 3 and 4, and 0x02 is bit 1 of the second
    // byte for page 9. Dynamic bits cover two pages each from 16 on: (38 - 16) / 2 = 11, which is
    // bit 3 of byte 1, or 0x08.
    run({
        {"AT+READ=2", {"+READ: " + uidByte + "1802", "OK"}},
        {"AT+READ=40", {"+READ: 00000000", "OK"}},
        {"AT+NLK=17", {"OK"}},
        {"AT+NLK=38", {"OK"}},
        {"AT+NLK=39", {"OK"}},
        // Pages 16-17 are bit 0 of byte 0, pages 38-39 bit 3 of byte 1.
        {"AT+READ=40", {"+READ: 01080000", "OK"}},
    });
}

TEST_F(HfNtag, LocksArePermanent) {
    // AUTH0 stays at 255 throughout, so the refusals come from the locks and not from the
    // password. Locking a locked page or configuration again answers OK.
    run({
        {"AT+WRT=5,01020304", {"OK"}},
        {"AT+NLK=5", {"OK"}},
        {"AT+WRT=5,05060708", {"+WRT: <PAGE LOCKED>", "ERROR"}},
        {"AT+READ=5", {"+READ: 01020304", "OK"}},
        {"AT+NLK=5", {"OK"}},
        // A frozen lock bit keeps its page writable for good.
        {"AT+NBLK=6", {"OK"}},
        {"AT+NLK=6", {"+NLK: <LOCK BIT FROZEN>", "ERROR"}},
        {"AT+WRT=6,05060708", {"OK"}},
        {"AT+NLK=40", {"+NLK: <Illegal block for NTAG_213: 40 [3-39]>", "ERROR"}},
        {"AT+NBLK=2", {"+NBLK: <Illegal block for NTAG_213: 2 [3-39]>", "ERROR"}},
        // The configuration lock freezes both configuration pages, not the password.
        {"AT+NCLK", {"OK"}},
        {"AT+NCLK?", {"+NCLK: 1", "OK"}},
        {"AT+NCLK", {"OK"}},
        {"AT+NACFG=4,1,0", {"+NACFG: <CONFIGURATION LOCKED>", "ERROR"}},
        {"AT+NMCFG=UID,4,0", {"+NMCFG: <CONFIGURATION LOCKED>", "ERROR"}},
        {"AT+WRT=41,040000FF", {"+WRT: <CONFIGURATION LOCKED>", "ERROR"}},
        {"AT+NACFG?", {"+NACFG: 255,0,0", "OK"}},
        {"AT+NPWD=11223344,AABB", {"OK"}},
    });
    // The locks are read back under a new selection to show that they belong to the tag.
    reselect();
    run({
        {"AT+NCLK?", {"+NCLK: 1", "OK"}},
        {"AT+WRT=5,05060708", {"+WRT: <PAGE LOCKED>", "ERROR"}},
    });
}

TEST_F(HfNtag, AProtectedConfigurationChangesWholeOrNotAtAll) {
    // AUTH0 = 4 protects the configuration pages 41 and 42 themselves, and no password has been
    // presented when the command runs. The values 4,1,3 read back only if both pages were written.
    run({
        {"AT+NPWD=11223344,AABB", {"OK"}},
        {"AT+NACFG=4,1,3", {"OK"}},
        // Setting AUTH0 in CFG0 must not keep PROT and AUTHLIM of CFG1 from being written.
        {"AT+NPAUTH=11223344", {"+NPAUTH: AABB", "OK"}},
        {"AT+NACFG?", {"+NACFG: 4,1,3", "OK"}},
    });
    reselect();
    // The refused change must leave all three values as they were, not just the one in the first
    // page.
    run({
        {"AT+NACFG=255,0,0", {"+NACFG: <NOT AUTHENTICATED>", "ERROR"}},
        {"AT+NPAUTH=11223344", {"+NPAUTH: AABB", "OK"}},
        {"AT+NACFG?", {"+NACFG: 4,1,3", "OK"}},
    });
}

}  // namespace
