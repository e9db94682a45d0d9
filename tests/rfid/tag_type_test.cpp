/*
 * Checks how a tag type is found from a protocol word and how it is then named and grouped. The
 * lookup has two steps: a type whose name equals the word wins, otherwise the first declared type
 * whose name starts the word is taken, and unknown is the result when neither fits. The tests that
 * loop over enumValues visit the whole enum, so they also cover a type added later.
 */
#include <gtest/gtest.h>

#include <set>

#include "rfid/tag_type.h"

using namespace tagbench;

namespace {

struct ProtocolCase {
    const char* text;
    rfid::TagType expected;
};

class TagTypeFromProtocolString : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(TagTypeFromProtocolString, MatchesExactNameThenFirstPrefixInDeclarationOrder) {
    const auto& c = GetParam();
    EXPECT_EQ(rfid::tagTypeFromProtocolString(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// MF_UL_EV1 and MF_UL_EV1_B show the two steps: the first is a name of its own, the second equals
// none and takes MF_UL, not the longer prefix MF_UL_EV1, because declaration order decides and not
// length. Moving a short name behind its longer relatives would change these results.
INSTANTIATE_TEST_SUITE_P(Words, TagTypeFromProtocolString,
                         ::testing::Values(
                             // Exact names win over earlier prefixes.
                             ProtocolCase{"MF_UL_EV1", rfid::TagType::MF_UL_EV1},
                             ProtocolCase{"NTAG_213", rfid::TagType::NTAG_213},
                             ProtocolCase{"MFC_1k", rfid::TagType::MFC_1k},
                             ProtocolCase{"TagNPlay", rfid::TagType::TagNPlay},
                             ProtocolCase{"MF_DESFIRE_LIGHT", rfid::TagType::MF_DESFIRE_LIGHT},
                             ProtocolCase{"unknown", rfid::TagType::unknown},
                             // Longer words fall back to the first value whose name starts them.
                             ProtocolCase{"NTAG_213X", rfid::TagType::NTAG},
                             ProtocolCase{"MFC_4k", rfid::TagType::MFC},
                             ProtocolCase{"ISO15693", rfid::TagType::ISO15},
                             ProtocolCase{"MF_UL_EV1_B", rfid::TagType::MF_UL},
                             ProtocolCase{"MF_PLUS_SE2", rfid::TagType::MF_PLUS},
                             // Case-sensitive, and no partial words.
                             ProtocolCase{"ntag_213", rfid::TagType::unknown},
                             ProtocolCase{"MF", rfid::TagType::unknown},
                             ProtocolCase{"", rfid::TagType::unknown},
                             ProtocolCase{" NTAG", rfid::TagType::unknown},
                             ProtocolCase{"\xC3\xA9NTAG", rfid::TagType::unknown}));

TEST(TagType, EveryValueReadsBackFromItsOwnName) {
    for (const auto& entry : rfid::enumValues<rfid::TagType>()) {
        EXPECT_EQ(rfid::tagTypeFromProtocolString(rfid::enumName(entry.value)), entry.value)
            << entry.name.data();
    }
    // Fixes the size of the enum, so adding or removing a type needs a change here.
    EXPECT_EQ(rfid::enumValues<rfid::TagType>().size(), 27u);
}

TEST(TagType, DisplayNames) {
    // Display names are not unique: MFC and MFC_1k share one, and TagNPlay reads as Unknown
    // although it is a type of its own. They cannot be turned back into a type.
    const std::pair<rfid::TagType, const char*> cases[] = {
        {rfid::TagType::ISO15, "ISO15693"},
        {rfid::TagType::MFC, "Mifare Classic"},
        {rfid::TagType::MFC_1k, "Mifare Classic"},
        {rfid::TagType::TagNPlay, "Unknown"},
        {rfid::TagType::unknown, "Unknown"},
        {rfid::TagType::MF_UL_NANO, "Mifare Ultralight Nano"},
        {rfid::TagType::NTAG, "Ntag"},
        {rfid::TagType::NTAG_426, "Ntag 426"},
        {rfid::TagType::MF_PLUS_SE, "Mifare Plus SE"},
        {rfid::TagType::MF_DESFIRE_LIGHT, "Mifare Desfire Light"},
    };
    for (const auto& [type, text] : cases) {
        EXPECT_EQ(rfid::displayText(type), QString::fromLatin1(text))
            << rfid::enumName(type).toStdString();
    }
}

TEST(TagType, FamilyPredicates) {
    const std::set<rfid::TagType> mfc{rfid::TagType::MFC, rfid::TagType::MFC_1k};
    // Each set is the complete family, because the loop also demands false for every type outside
    // it. MF_UL_C counts as an Ntag despite its name.
    const std::set<rfid::TagType> ntag{rfid::TagType::MF_UL_C,  rfid::TagType::NTAG,
                                       rfid::TagType::NTAG_213, rfid::TagType::NTAG_215,
                                       rfid::TagType::NTAG_216, rfid::TagType::NTAG_424,
                                       rfid::TagType::NTAG_426};
    for (const auto& entry : rfid::enumValues<rfid::TagType>()) {
        EXPECT_EQ(rfid::isMfc(entry.value), mfc.count(entry.value) == 1) << entry.name.data();
        EXPECT_EQ(rfid::isNtag(entry.value), ntag.count(entry.value) == 1) << entry.name.data();
    }
}

}  // namespace
