// tagbench-cli workflows on whole HF tag memories against the simulator: NDEF messages, dumps
// with key dictionaries, restores that must refuse bad trailers, and comparisons. The simulator
// keeps its tags between the runs of the tool, as a real field does.

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "integration/cli_process.h"
#include "sim/sim_process.h"

namespace tagbench {
namespace {

using clitest::CliRunner;
using clitest::text;

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Bytes 6 to 8 of a trailer for C1C2C3 of its four access groups.
QByteArray accessBytes(std::array<int, 4> groups) {
    int c1 = 0;
    int c2 = 0;
    int c3 = 0;
    for (int g = 0; g < 4; ++g) {
        c1 |= ((groups[g] >> 2) & 1) << g;
        c2 |= ((groups[g] >> 1) & 1) << g;
        c3 |= (groups[g] & 1) << g;
    }
    QByteArray bytes;
    bytes.append(char(((~c2 & 0xF) << 4) | (~c1 & 0xF)));
    bytes.append(char((c1 << 4) | (~c3 & 0xF)));
    bytes.append(char((c3 << 4) | c2));
    return bytes;
}

class CliNfcTest : public ::testing::Test {
protected:
    // Twelve tags: one round of the simulator's kinds. Sector 2 of every Mifare Classic card has
    // keys of its own, which only the dictionary finds.
    void SetUp() override {
        sim = std::make_unique<simtest::SimProcess>();
        ASSERT_TRUE(sim->start({"--model", "BENCHTAG_NFC", "--tags", "12", "--seed", "4",
                                "--keep-tags", "--mfc-key", "2:A0A1A2A3A4A5:B0B1B2B3B4B5"}));
        const auto inventory = run({"inventory"});
        ASSERT_EQ(inventory.status, 0) << inventory.describe();
        for (const auto& row : inventory.json()) {
            types.insert(text(row["tagType"]), text(row["uid"]));
        }
    }

    clitest::CliResult run(QStringList arguments) {
        return cli.run(QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim->port())} +
                       arguments);
    }
    clitest::CliResult offline(QStringList arguments) { return cli.run(arguments); }

    // The last tag of that type in the inventory (for ISO15 the formatted one of 80 blocks).
    QString uid(const QString& type) const { return types.value(type); }
    QString path(const QString& name) const { return files.filePath(name); }
    QByteArray readFile(const QString& name) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }
    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<simtest::SimProcess> sim;
    CliRunner cli;
    QTemporaryDir files;
    QMultiHash<QString, QString> types;
};

TEST_F(CliNfcTest, NdefMessagesWriteAndReadBackOnType2AndType5) {
    writeFile("card.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lovelace\r\nEND:VCARD\r\n");
    struct Case {
        QString type;
        QStringList write;
        const char* kind;
        const char* field;
        QString value;
    };
    const Case cases[] = {
        {"NTAG_213",
         {"--uri", "https://www.example.org/a?b=1"},
         "uri",
         "uri",
         "https://www.example.org/a?b=1"},
        {"NTAG_215", {"--text", "Grüße", "--lang", "de-CH"}, "text", "language", "de-CH"},
        {"NTAG_216", {"--vcard", path("card.vcf")}, "vcard", "name", "Ada Lovelace"},
        {"ISO15", {"--text", "Lager 7"}, "text", "text", "Lager 7"},
        {"NTAG_213",
         {"--wifi", "Shop", "--auth", "WPA2", "--key", "correct horse"},
         "wifi",
         "ssid",
         "Shop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        const QString tag = uid(c.type);
        const auto written = run(QStringList{"ndef", "write", "--uid", tag} + c.write);
        ASSERT_EQ(written.status, 0) << written.describe();
        EXPECT_EQ(written.errLines(), QStringList{"Successfully wrote NDEF to tag " + tag});
        const auto read = run({"ndef", "read", "--uid", tag});
        ASSERT_EQ(read.status, 0) << read.describe();
        const auto values = read.json();
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0]["type"], c.type == "ISO15" ? "Type 5" : "Type 2");
        ASSERT_EQ(values[0]["records"].size(), 1u) << read.describe();
        EXPECT_EQ(values[0]["records"][0]["kind"], c.kind);
        EXPECT_EQ(text(values[0]["records"][0][c.field]), c.value);
    }
    // The Wi-Fi key is shown masked.
    const auto wifi = run({"ndef", "read", "--uid", uid("NTAG_213")});
    EXPECT_EQ(wifi.json()[0]["records"][0]["key"], "*************");
    EXPECT_FALSE(wifi.out.contains("horse"));
    // A tag without a capability container is not formatted over.
    const auto blank = run({"ndef", "write", "--uid", uid("MF_UL_EV1"), "--uri", "tel:1"});
    EXPECT_EQ(blank.status, 1);
    EXPECT_EQ(blank.errLines(),
              QStringList{"Failed to write NDEF to tag " + uid("MF_UL_EV1") +
                          ": The tag is not NDEF formatted (capability container 00000000)"});
}

TEST_F(CliNfcTest, WifiKeyNeverReachesTheTraceAndCapacityIsChecked) {
    const QString tag = uid("NTAG_213");
    const auto written = run({"--trace", path("trace.jsonl"), "ndef", "write", "--uid", tag,
                              "--wifi", "Shop", "--auth", "WPA2", "--key", "correct horse"});
    ASSERT_EQ(written.status, 0) << written.describe();
    const QByteArray trace = readFile("trace.jsonl");
    EXPECT_TRUE(trace.contains("AT+WRT=")) << trace.constData();
    EXPECT_TRUE(trace.contains("**")) << trace.constData();
    EXPECT_FALSE(trace.contains(QByteArray("correct horse").toHex().toUpper().mid(2, 20)));
    EXPECT_FALSE(trace.contains("horse"));
    // Read back as a message, dumped or compared, the key's bytes are masked in the received
    // data as well (the dump file itself holds them, as the operator asked).
    const QByteArray keyHex = QByteArray("correct horse").toHex().toUpper();
    for (const QStringList& reading : {QStringList{"ndef", "read", "--uid", tag},
                                       QStringList{"dump", "--uid", tag, "--out", path("wifi.bin")},
                                       QStringList{"compare", "--uid", tag, path("wifi.bin")}}) {
        SCOPED_TRACE(reading.first().toStdString());
        const auto read = run(QStringList{"--trace", path("read.jsonl")} + reading);
        ASSERT_EQ(read.status, 0) << read.describe();
        const QByteArray received = readFile("read.jsonl");
        EXPECT_TRUE(received.contains("+READ: ")) << received.constData();
        EXPECT_TRUE(received.contains("**")) << received.constData();
        for (qsizetype at = 0; at + 8 <= keyHex.size(); at += 2) {
            EXPECT_FALSE(received.contains(keyHex.mid(at, 8))) << keyHex.mid(at, 8).constData();
        }
    }
    EXPECT_TRUE(readFile("wifi.bin").contains("correct horse"));
    // Restored from that dump, the blocks that carry the key are written masked in the trace.
    const auto restored =
        run({"--trace", path("restore.jsonl"), "restore", "--uid", tag, path("wifi.bin")});
    ASSERT_EQ(restored.status, 0) << restored.describe();
    const QByteArray sent = readFile("restore.jsonl");
    EXPECT_TRUE(sent.contains("AT+WRT=")) << sent.constData();
    EXPECT_TRUE(sent.contains("**")) << sent.constData();
    for (qsizetype at = 0; at + 8 <= keyHex.size(); at += 2) {
        EXPECT_FALSE(sent.contains(keyHex.mid(at, 8))) << keyHex.mid(at, 8).constData();
    }
    // NTAG 213 holds 144 bytes of NDEF: a text of 200 characters does not fit, nothing is sent.
    const auto big = run({"ndef", "write", "--uid", tag, "--text", QString(200, 'x')});
    EXPECT_EQ(big.status, 1);
    EXPECT_EQ(big.errLines(), QStringList{"Failed to write NDEF to tag " + tag +
                                          ": The message needs 209 bytes; the tag holds 144"});
    const auto still = run({"ndef", "read", "--uid", tag});
    EXPECT_EQ(still.json()[0]["records"][0]["kind"], "wifi") << still.describe();
    // Bad arguments are usage errors before any connection.
    for (const QStringList& bad :
         {QStringList{"ndef", "write", "--uid", tag},
          QStringList{"ndef", "write", "--uid", tag, "--uri", "a", "--text", "b"},
          QStringList{"ndef", "write", "--uid", tag, "--wifi", "x", "--key", "12345678"},
          QStringList{"ndef", "write", "--uid", tag, "--uri", "a", "--lang", "de"},
          QStringList{"ndef", "erase", "--uid", tag}}) {
        EXPECT_EQ(run(bad).status, 2) << bad.join(' ').toStdString();
    }
}

TEST_F(CliNfcTest, DumpsEveryFamilyWithKeysAndUnreadableBlocksListed) {
    struct Case {
        QString type;
        qsizetype bytes;
        int blocks;
    };
    const Case cases[] = {
        {"MFC_1k", 1024, 64},   {"MFC", 4096, 256}, {"MF_MINI", 320, 20},
        {"NTAG_216", 924, 231}, {"ISO15", 320, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        const QString image = c.type + ".bin";
        const auto dumped = run({"dump", "--uid", uid(c.type), "--out", path(image), "--json"});
        ASSERT_EQ(dumped.status, 0) << dumped.describe();
        EXPECT_EQ(readFile(image).size(), c.bytes);
        const auto summary = dumped.json();
        ASSERT_EQ(summary.size(), 1u);
        EXPECT_EQ(summary[0]["blockCount"], c.blocks);
        const auto json = nlohmann::json::parse(readFile(image + ".json").toStdString());
        EXPECT_EQ(text(json["uid"]), uid(c.type));
    }
    // Mifare Classic: sector 2's own keys come from the dictionary, and the image's trailers
    // carry the keys found (key A never reads back from the card).
    const auto json = nlohmann::json::parse(readFile("MFC_1k.bin.json").toStdString());
    EXPECT_EQ(json["sectors"][0]["keyA"], "FFFFFFFFFFFF");
    EXPECT_EQ(json["sectors"][2]["keyA"], "A0A1A2A3A4A5");
    EXPECT_EQ(json["sectors"][2]["keyB"], "B0B1B2B3B4B5");
    EXPECT_EQ(json["sectors"][2]["accessConditions"], nlohmann::json({"000", "000", "000", "001"}));
    const QByteArray image = readFile("MFC_1k.bin");
    EXPECT_EQ(image.mid(11 * 16, 16), hex("A0A1A2A3A4A5FF078069B0B1B2B3B4B5"));
    EXPECT_TRUE(image.startsWith(QByteArray::fromHex(uid("MFC_1k").toLatin1())));
    EXPECT_EQ(json["unreadableBlocks"].size(), 0u);
    // NTAG: password and acknowledge never read back; they stand as zeros.
    EXPECT_EQ(readFile("NTAG_216.bin").right(8), QByteArray(8, '\0'));
    // A sector no key of the dictionary opens is listed and left as zeros.
    sim.reset();
    sim = std::make_unique<simtest::SimProcess>();
    ASSERT_TRUE(sim->start({"--model", "BENCHTAG_NFC", "--tags", "12", "--seed", "4", "--mfc-key",
                            "1:123456789ABC:123456789ABC"}));
    const auto locked = run({"dump", "--uid", uid("MF_MINI"), "--out", path("mini.bin")});
    ASSERT_EQ(locked.status, 0) << locked.describe();
    EXPECT_EQ(locked.json()[0]["unreadableBlocks"], nlohmann::json({4, 5, 6, 7}));
    EXPECT_EQ(readFile("mini.bin").mid(64, 64), QByteArray(64, '\0'));
    writeFile("keys.txt", "# site keys\n\n123456789abc\n");
    const auto opened = run(
        {"dump", "--uid", uid("MF_MINI"), "--out", path("mini.bin"), "--keys", path("keys.txt")});
    EXPECT_EQ(opened.json()[0]["unreadableBlocks"], nlohmann::json::array());
}

TEST_F(CliNfcTest, KeyFilesAndDumpFilesAreBounded) {
    const QString tag = uid("MFC_1k");
    writeFile("bad.txt", "FFFFFFFFFFFF\nnot a key\n");
    writeFile("huge.txt", QByteArray(70 * 1024, '0'));
    QByteArray many;
    for (int i = 0; i < 1100; ++i) {
        many += QByteArray::number(0x100000000000LL + i, 16) + '\n';
    }
    writeFile("many.txt", many);
    const std::pair<QString, QString> cases[] = {
        {path("bad.txt"), "Key file " + path("bad.txt") + " line 2: not a key of 12 hex digits"},
        {path("huge.txt"),
         "Cannot read the key file " + path("huge.txt") + ": larger than 65536 bytes"},
        {path("many.txt"), "Key file " + path("many.txt") + " holds more than 1024 keys"},
        {"/dev/zero", "Cannot read the key file /dev/zero: not a regular file"},
        {files.path(), "Cannot read the key file " + files.path() + ": not a regular file"},
    };
    for (const auto& [keys, message] : cases) {
        const auto result = run({"dump", "--uid", tag, "--out", path("x.bin"), "--keys", keys});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errLines(), QStringList{message});
    }
    writeFile("big.bin", QByteArray(70 * 1024, '\0'));
    const auto big = offline({"compare", path("big.bin"), path("big.bin")});
    EXPECT_EQ(big.status, 1);
    EXPECT_EQ(big.errLines(),
              QStringList{"Cannot read the dump " + path("big.bin") + ": larger than 65536 bytes"});
}

TEST_F(CliNfcTest, RestoreWritesDataBlocksAndNeverTheManufacturerBlock) {
    const QString tag = uid("MFC_1k");
    ASSERT_EQ(run({"dump", "--uid", tag, "--out", path("before.bin")}).status, 0);
    QByteArray edited = readFile("before.bin");
    edited.replace(5 * 16, 16, "HELLO-RESTORE-01");
    edited.replace(9 * 16, 16, "SECTOR-TWO-BLOCK");
    edited[0] = char(0x11);  // a forged UID
    writeFile("edited.bin", edited);
    // Before: the card differs in blocks 0, 5 and 9.
    const auto before = run({"compare", "--uid", tag, path("edited.bin")});
    EXPECT_EQ(before.status, 1);
    std::vector<int> blocks;
    for (const auto& line : before.json()) {
        blocks.push_back(line["block"]);
    }
    EXPECT_EQ(blocks, (std::vector<int>{0, 5, 9}));
    const auto restored = run({"restore", "--uid", tag, path("edited.bin")});
    ASSERT_EQ(restored.status, 0) << restored.describe();
    EXPECT_EQ(restored.json()[0]["written"], 47);  // 64 blocks less block 0 and 16 trailers
    const auto after = run({"compare", "--uid", tag, path("edited.bin")});
    ASSERT_EQ(after.json().size(), 1u) << after.describe();
    EXPECT_EQ(after.json()[0]["block"], 0);
    // Offline: dump against dump.
    ASSERT_EQ(run({"dump", "--uid", tag, "--out", path("after.bin")}).status, 0);
    const auto files = offline({"compare", path("before.bin"), path("after.bin")});
    EXPECT_EQ(files.status, 1);
    ASSERT_EQ(files.json().size(), 2u);
    EXPECT_EQ(files.json()[0]["block"], 5);
    EXPECT_EQ(text(files.json()[0]["second"]), "48454C4C4F2D524553544F52452D3031");
    EXPECT_EQ(offline({"compare", path("after.bin"), path("after.bin")}).status, 0);
    // A dump of another size is refused before anything is written.
    writeFile("short.bin", edited.left(320));
    const auto wrong = run({"restore", "--uid", tag, path("short.bin")});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.errLines(), QStringList{"Failed to restore tag " + tag +
                                            ": The dump holds 320 bytes; the tag holds 1024"});
}

TEST_F(CliNfcTest, TrailersAreRestoredOnlyWhenAskedAndOnlyWhenSound) {
    const QString tag = uid("MFC_1k");
    ASSERT_EQ(run({"dump", "--uid", tag, "--out", path("card.bin")}).status, 0);
    const QByteArray card = readFile("card.bin");
    // Sector 3 gets new keys, key B alone writing them (trailer bits 011).
    QByteArray rekeyed = card;
    rekeyed.replace(
        15 * 16, 16,
        hex("112233445566") + accessBytes({0, 0, 0, 3}) + char(0x69) + hex("665544332211"));
    writeFile("rekeyed.bin", rekeyed);
    // Without --trailers the trailer stays as it is.
    ASSERT_EQ(run({"restore", "--uid", tag, path("rekeyed.bin")}).status, 0);
    writeFile("keys.txt", "112233445566\n665544332211\n");
    const QStringList dumpWithKeys{"dump",   "--uid",         tag, "--out", path("now.bin"),
                                   "--keys", path("keys.txt")};
    ASSERT_EQ(run(dumpWithKeys).status, 0);
    EXPECT_EQ(readFile("now.bin"), card);

    // An inconsistent trailer anywhere refuses the whole restore.
    QByteArray broken = rekeyed;
    broken[7 * 16 + 6] = char(broken[7 * 16 + 6] ^ 0x01);
    broken.replace(20 * 16, 16, "ALSO-NOT-WRITTEN");
    writeFile("broken.bin", broken);
    const auto refused = run({"restore", "--uid", tag, path("broken.bin"), "--trailers"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errLines(),
              QStringList{"Failed to restore tag " + tag +
                          ": Sector 1 trailer (block 7): the access bits do not match their "
                          "inverted copy; nothing was written"});
    ASSERT_EQ(run(dumpWithKeys).status, 0);
    EXPECT_EQ(readFile("now.bin"), card);

    // A trailer that freezes the keys needs the second confirmation.
    QByteArray frozen = card;
    frozen.replace(
        19 * 16, 16,
        hex("FFFFFFFFFFFF") + accessBytes({0, 0, 0, 2}) + char(0x69) + hex("FFFFFFFFFFFF"));
    writeFile("frozen.bin", frozen);
    const auto unconfirmed = run({"restore", "--uid", tag, path("frozen.bin"), "--trailers"});
    EXPECT_EQ(unconfirmed.status, 1);
    EXPECT_EQ(unconfirmed.errLines(),
              QStringList{"Failed to restore tag " + tag +
                          ": The trailer of sector 4 (access bits 010) makes its keys "
                          "unchangeable for good. Not confirmed; nothing written"});
    EXPECT_EQ(run({"restore", "--uid", tag, path("frozen.bin"), "--permanent"}).status, 2);

    // With --trailers the new keys and access bits land.
    const auto rekey = run({"restore", "--uid", tag, path("rekeyed.bin"), "--trailers"});
    ASSERT_EQ(rekey.status, 0) << rekey.describe();
    EXPECT_EQ(rekey.json()[0]["written"], 63);
    ASSERT_EQ(run(dumpWithKeys).status, 0);
    EXPECT_EQ(readFile("now.bin"), rekeyed);
    // The old transport key no longer opens sector 3.
    const auto plain = run({"dump", "--uid", tag, "--out", path("plain.bin")});
    EXPECT_EQ(plain.json()[0]["unreadableBlocks"], nlohmann::json({12, 13, 14, 15}));
}

}  // namespace
}  // namespace tagbench
