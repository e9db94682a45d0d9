#include <gtest/gtest.h>
#include <QStringList>

#include "services/console/secret_mask.h"
#include "services/console/secret_reads.h"
#include "support/qstring_printer.h"

namespace tagbench {
namespace {

struct MaskCase {
    const char* command;
    const char* masked;
};

class SecretMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SecretMaskTest, MasksExactlyThePasswordsAndKeys) {
    EXPECT_EQ(services::maskSecrets(QString::fromLatin1(GetParam().command)),
              QString::fromLatin1(GetParam().masked));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SecretMaskTest,
    ::testing::Values(
        // UHF: access password of the lock commands, kill password, old and new password.
        MaskCase{"AT+LCK=EPC,1234ABCD,E2003412", "AT+LCK=EPC,********,E2003412"},
        MaskCase{"AT+ULCK=USR,1234ABCD,E2003412", "AT+ULCK=USR,********,E2003412"},
        MaskCase{"AT+PLCK=KILL,1234ABCD,E2003412", "AT+PLCK=KILL,********,E2003412"},
        MaskCase{"AT+KILL=DEADBEEF,E2003412", "AT+KILL=********,E2003412"},
        MaskCase{"AT+PWD=LCK,00000000,CAFEBABE,E2003412", "AT+PWD=LCK,********,********,E2003412"},
        // HF: Mifare sector key, both keys with and without access bits, NTAG password.
        MaskCase{"AT+AUT=4,FFFFFFFFFFFF,A", "AT+AUT=4,************,A"},
        MaskCase{"AT+SKO=7,A0A1A2A3A4A5,B0B1B2B3B4B5", "AT+SKO=7,************,************"},
        MaskCase{"AT+SKO=7,A0A1A2A3A4A5,B0B1B2B3B4B5,001",
                 "AT+SKO=7,************,************,001"},
        MaskCase{"AT+NPWD=11223344,AABB", "AT+NPWD=********,AABB"},
        MaskCase{"AT+NPAUTH=11223344", "AT+NPAUTH=********"},
        // A raw NTAG password authentication keeps its command byte; other requests stay whole.
        MaskCase{"AT+REQ14=1B11223344", "AT+REQ14=1B********"},
        MaskCase{"AT+REQ14=1b11223344", "AT+REQ14=1b********"},
        MaskCase{"AT+REQ14=3000", "AT+REQ14=3000"},
        // A missing argument masks nothing and breaks nothing.
        MaskCase{"AT+KILL=", "AT+KILL="}, MaskCase{"AT+LCK=EPC", "AT+LCK=EPC"},
        // Commands without secrets, including look-alikes, are left alone.
        MaskCase{"AT+READ=USR,0,4,E2003412", "AT+READ=USR,0,4,E2003412"},
        MaskCase{"AT+WRT=EPC,2,1234,E2003412", "AT+WRT=EPC,2,1234,E2003412"},
        MaskCase{"AT+KILLX", "AT+KILLX"}, MaskCase{"AT+INV", "AT+INV"}));

// Received block reads while a hold follows them: the Wi-Fi key's bytes are masked wherever the
// attribute 10 27, its length and the key fall across the lines; nothing else changes.
TEST(SecretReadsTest, MasksTheWifiKeyAcrossReadLines) {
    struct Case {
        const char* name;
        QStringList lines;
        QStringList masked;
    };
    const Case cases[] = {
        {"key inside one page",
         {"+READ: 10270002", "+READ: 4142FF00"},
         {"+READ: 10270002", "+READ: ****FF00"}},
        {"attribute cut between pages, key over three",
         {"+READ: 00001027", "+READ: 00054142", "+READ: 43444546"},
         {"+READ: 00001027", "+READ: 0005****", "+READ: ******46"}},
        {"lower-case hex and other lines between",
         {"+READ: 0010", "OK", "+READ: 270001aa", "+READ: bb"},
         {"+READ: 0010", "OK", "+READ: 270001**", "+READ: bb"}},
        {"a length beyond any key masks 64 bytes only",
         {"+READ: 1027FFFF" + QString(64 * 2, 'A'), "+READ: 4142"},
         {"+READ: 1027FFFF" + QString(64 * 2, '*'), "+READ: 4142"}},
        {"no attribute", {"+READ: 10261027"}, {"+READ: 10261027"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const services::SecretReads hold;
        QStringList masked;
        for (const QString& line : c.lines) {
            masked << services::maskReceivedSecrets(line);
        }
        EXPECT_EQ(masked, c.masked);
    }
    // Without a hold nothing is masked, and a new hold does not inherit a key cut short.
    {
        const services::SecretReads hold;
        services::maskReceivedSecrets(QStringLiteral("+READ: 10270010"));
    }
    EXPECT_EQ(services::maskReceivedSecrets(QStringLiteral("+READ: 41424344")),
              QStringLiteral("+READ: 41424344"));
    const services::SecretReads hold;
    EXPECT_EQ(services::maskReceivedSecrets(QStringLiteral("+READ: 41424344")),
              QStringLiteral("+READ: 41424344"));
}

}  // namespace
}  // namespace tagbench
