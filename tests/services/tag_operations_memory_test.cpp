// The pure parts of dumps and restores: trailer access bits, memory layouts, image comparison,
// key dictionaries, and the masking of block writes that carry a secret.

#include <gtest/gtest.h>

#include "services/console/secret_mask.h"
#include "services/console/secret_writes.h"
#include "services/tag_operations/memory/hf_dump.h"
#include "services/tag_operations/memory/hf_memory_layout.h"
#include "services/tag_operations/memory/mfc_key_dictionary.h"
#include "services/tag_operations/memory/mfc_trailer.h"

using namespace tagbench;

namespace {

QByteArray trailerWith(const QByteArray& access) {
    return QByteArray(6, '\xFF') + access + char(0x69) + QByteArray(6, '\xFF');
}

TEST(MfcTrailer, AccessBitsAgainstTheirInvertedCopies) {
    // The transport configuration FF 07 80: data groups 000, trailer 001.
    EXPECT_EQ(services::mfcAccessGroups(trailerWith(QByteArray::fromHex("FF0780"))),
              (services::MfcAccessGroups{0, 0, 0, 1}));
    EXPECT_EQ(services::mfcAccessBytes({0, 0, 0, 1}), QByteArray::fromHex("FF0780"));
    // Every combination encodes to bytes that decode to it, and any one flipped bit of those
    // bytes breaks the copy.
    for (int combination = 0; combination < 8 * 8 * 8 * 8; ++combination) {
        const services::MfcAccessGroups groups{combination & 7, (combination >> 3) & 7,
                                               (combination >> 6) & 7, (combination >> 9) & 7};
        const QByteArray bytes = services::mfcAccessBytes(groups);
        ASSERT_EQ(services::mfcAccessGroups(trailerWith(bytes)), groups) << combination;
        for (int bit = 0; bit < 24; ++bit) {
            QByteArray flipped = bytes;
            flipped[bit / 8] = char(flipped[bit / 8] ^ (1 << (bit % 8)));
            ASSERT_EQ(services::mfcAccessGroups(trailerWith(flipped)), std::nullopt)
                << combination << " bit " << bit;
        }
    }
    EXPECT_EQ(services::mfcAccessGroups(QByteArray(15, '\0')), std::nullopt);
    EXPECT_EQ(services::mfcBitsText(3), QStringLiteral("011"));
}

TEST(MfcTrailer, KeysFrozenExactlyWhenNoKeyCanWinTheRightBack) {
    // Trailer C1C2C3: who may write the keys / the access bits.
    //   000 A/-  001 A/A  010 -/-  011 B/B  100 B/-  101 -/B  110 -/-  111 -/-
    const bool frozen[8] = {false, false, true, false, false, false, true, true};
    for (int bits = 0; bits < 8; ++bits) {
        EXPECT_EQ(services::mfcKeysFrozen(bits), frozen[bits]) << bits;
    }
}

TEST(HfMemoryLayout, MifareGeometryAndRoles) {
    using Role = services::HfMemoryLayout::Role;
    const auto fourK = services::hfMemoryLayout(rfid::TagType::MFC, 256, 16);
    EXPECT_EQ(fourK.sectorCount(), 40);
    EXPECT_EQ(fourK.firstBlock(31), 124);
    EXPECT_EQ(fourK.trailerOf(31), 127);
    EXPECT_EQ(fourK.firstBlock(32), 128);
    EXPECT_EQ(fourK.trailerOf(32), 143);
    EXPECT_EQ(fourK.trailerOf(39), 255);
    EXPECT_EQ(fourK.sectorOf(200), 36);
    const std::pair<int, int> groups[] = {{128, 0}, {132, 0}, {133, 1}, {138, 2},
                                          {142, 2}, {143, 3}, {6, 2},   {7, 3}};
    for (const auto& [block, group] : groups) {
        EXPECT_EQ(fourK.groupOf(block), group) << block;
    }
    EXPECT_EQ(fourK.roleOf(0), Role::uid);
    EXPECT_EQ(fourK.roleOf(1), Role::data);
    EXPECT_EQ(fourK.roleOf(143), Role::trailer);
    EXPECT_EQ(fourK.roleOf(142), Role::data);
    const auto mini = services::hfMemoryLayout(rfid::TagType::MF_MINI, 20, 16);
    EXPECT_EQ(mini.family, services::HfMemoryLayout::Family::mifareClassic);
    EXPECT_EQ(mini.sectorCount(), 5);
    // NTAG 213: UID pages, the capability container, user memory, the dynamic lock page and
    // CFG0, CFG1, PWD, PACK.
    const auto ntag = services::hfMemoryLayout(rfid::TagType::NTAG_213, 45, 4);
    const std::pair<int, Role> pages[] = {
        {0, Role::uid},     {2, Role::uid},    {3, Role::configuration},  {4, Role::data},
        {39, Role::data},   {40, Role::lock},  {41, Role::configuration}, {42, Role::configuration},
        {43, Role::secret}, {44, Role::secret}};
    for (const auto& [page, role] : pages) {
        EXPECT_EQ(ntag.roleOf(page), role) << page;
    }
    const auto ultralight = services::hfMemoryLayout(rfid::TagType::MF_UL, 16, 4);
    EXPECT_EQ(ultralight.roleOf(15), Role::data);
    const auto iso = services::hfMemoryLayout(rfid::TagType::ISO15, 28, 4);
    EXPECT_EQ(iso.roleOf(0), Role::data);
}

TEST(HfDump, ImagesCompareBlockByBlock) {
    const QByteArray a = QByteArray(16, 'a') + QByteArray(16, 'b') + QByteArray(16, 'c');
    QByteArray b = a;
    b[20] = 'x';
    const auto differences = services::compareImages(a, b + QByteArray(4, 'd'), 16);
    ASSERT_EQ(differences.size(), 2);
    EXPECT_EQ(differences[0].block, 1);
    EXPECT_EQ(differences[0].second.mid(4, 1), "x");
    // A block the first image lacks differs from nothing.
    EXPECT_EQ(differences[1].block, 3);
    EXPECT_TRUE(differences[1].first.isEmpty());
    EXPECT_TRUE(services::compareImages(a, a, 16).isEmpty());
    for (const auto& [bytes, size] :
         {std::pair{320, 16}, {1024, 16}, {4096, 16}, {180, 4}, {112, 4}}) {
        EXPECT_EQ(services::imageBlockSize(bytes), size) << bytes;
    }
}

TEST(MfcKeyDictionary, WellKnownKeysFirstEachOnceFoundKeysPreferred) {
    services::MfcKeyDictionary keys;
    EXPECT_EQ(keys.keys().first(), QStringLiteral("FFFFFFFFFFFF"));
    const qsizetype count = keys.keys().size();
    keys.add(QStringLiteral("a0a1a2a3a4a5"));
    EXPECT_EQ(keys.keys().size(), count);
    keys.add(QStringLiteral("123456789abc"));
    EXPECT_EQ(keys.keys().last(), QStringLiteral("123456789ABC"));
    keys.prefer(QStringLiteral("123456789ABC"));
    EXPECT_EQ(keys.keys().first(), QStringLiteral("123456789ABC"));
    EXPECT_EQ(keys.keys().size(), count + 1);
}

TEST(SecretWrites, MaskedOnlyWhileHeld) {
    const QString command = QStringLiteral("AT+WRT=21,636F7272");
    {
        services::SecretWrites secrets;
        secrets.hold(21, QStringLiteral("636F7272"), 2, 8);
        EXPECT_EQ(services::maskSecrets(command), QStringLiteral("AT+WRT=21,63******"));
        EXPECT_EQ(services::maskSecrets(command + ",1"), QStringLiteral("AT+WRT=21,63******,1"));
        // Another block, or other data, is not masked.
        EXPECT_EQ(services::maskSecrets(QStringLiteral("AT+WRT=22,636F7272")),
                  QStringLiteral("AT+WRT=22,636F7272"));
    }
    EXPECT_EQ(services::maskSecrets(command), command);
}

TEST(SecretWrites, NetworkKeysOfAnImageMaskedInEveryBlockTheyTouch) {
    // 4-byte blocks: a key of three bytes across the border of blocks 2 and 3, then one of a
    // single byte whose attribute and length straddle blocks 3 and 4.
    const QByteArray image = QByteArray::fromHex(
        "00000000"
        "00001027"
        "00030506"
        "07081027"
        "0001AA00");
    const QList<std::pair<QString, QString>> writes = {
        {"AT+WRT=0,00000000", "AT+WRT=0,00000000"}, {"AT+WRT=1,00001027", "AT+WRT=1,00001027"},
        {"AT+WRT=2,00030506", "AT+WRT=2,0003****"}, {"AT+WRT=3,07081027,0", "AT+WRT=3,**081027,0"},
        {"AT+WRT=4,0001AA00", "AT+WRT=4,0001**00"},
    };
    {
        services::SecretWrites secrets;
        secrets.holdNetworkKeys(image, 4);
        for (const auto& [sent, traced] : writes) {
            EXPECT_EQ(services::maskSecrets(sent), traced);
        }
    }
    for (const auto& [sent, traced] : writes) {
        EXPECT_EQ(services::maskSecrets(sent), sent);
    }
}

}  // namespace
