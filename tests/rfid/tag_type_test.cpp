#include <gtest/gtest.h>

#include <set>

#include "rfid/tag_type.h"

using namespace tagbench;

namespace {

struct ProtocolCase {
    const char* text;
    TagType expected;
};

class TagTypeFromProtocolString : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(TagTypeFromProtocolString, MatchesExactNameThenFirstPrefixInDeclarationOrder) {
    const auto& c = GetParam();
    EXPECT_EQ(tagTypeFromProtocolString(QString::fromUtf8(c.text)), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Words, TagTypeFromProtocolString,
    ::testing::Values(
        // Exact names win over earlier prefixes.
        ProtocolCase{"MF_UL_EV1", TagType::MF_UL_EV1}, ProtocolCase{"NTAG_213", TagType::NTAG_213},
        ProtocolCase{"MFC_1k", TagType::MFC_1k}, ProtocolCase{"TagNPlay", TagType::TagNPlay},
        ProtocolCase{"MF_DESFIRE_LIGHT", TagType::MF_DESFIRE_LIGHT},
        ProtocolCase{"unknown", TagType::unknown},
        // Longer words fall back to the first value whose name starts them.
        ProtocolCase{"NTAG_213X", TagType::NTAG}, ProtocolCase{"MFC_4k", TagType::MFC},
        ProtocolCase{"ISO15693", TagType::ISO15}, ProtocolCase{"MF_UL_EV1_B", TagType::MF_UL},
        ProtocolCase{"MF_PLUS_SE2", TagType::MF_PLUS},
        // Case-sensitive, and no partial words.
        ProtocolCase{"ntag_213", TagType::unknown}, ProtocolCase{"MF", TagType::unknown},
        ProtocolCase{"", TagType::unknown}, ProtocolCase{" NTAG", TagType::unknown},
        ProtocolCase{"\xC3\xA9NTAG", TagType::unknown}));

TEST(TagType, EveryValueReadsBackFromItsOwnName) {
    for (const auto& entry : enumValues<TagType>()) {
        EXPECT_EQ(tagTypeFromProtocolString(enumName(entry.value)), entry.value)
            << entry.name.data();
    }
    EXPECT_EQ(enumValues<TagType>().size(), 27u);
}

TEST(TagType, DisplayNames) {
    const std::pair<TagType, const char*> cases[] = {
        {TagType::ISO15, "ISO15693"},
        {TagType::MFC, "Mifare Classic"},
        {TagType::MFC_1k, "Mifare Classic"},
        {TagType::TagNPlay, "Unknown"},
        {TagType::unknown, "Unknown"},
        {TagType::MF_UL_NANO, "Mifare Ultralight Nano"},
        {TagType::NTAG, "Ntag"},
        {TagType::NTAG_426, "Ntag 426"},
        {TagType::MF_PLUS_SE, "Mifare Plus SE"},
        {TagType::MF_DESFIRE_LIGHT, "Mifare Desfire Light"},
    };
    for (const auto& [type, text] : cases) {
        EXPECT_EQ(displayText(type), QString::fromLatin1(text)) << enumName(type).toStdString();
    }
}

TEST(TagType, FamilyPredicates) {
    const std::set<TagType> mfc{TagType::MFC, TagType::MFC_1k};
    const std::set<TagType> ntag{TagType::MF_UL_C,  TagType::NTAG,     TagType::NTAG_213,
                                 TagType::NTAG_215, TagType::NTAG_216, TagType::NTAG_424,
                                 TagType::NTAG_426};
    for (const auto& entry : enumValues<TagType>()) {
        EXPECT_EQ(isMfc(entry.value), mfc.count(entry.value) == 1) << entry.name.data();
        EXPECT_EQ(isNtag(entry.value), ntag.count(entry.value) == 1) << entry.name.data();
    }
}

}  // namespace
