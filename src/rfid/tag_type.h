#pragma once

#include <QStringView>

#include "rfid/enum_table.h"

namespace tagbench::rfid {

// HF tag types. The names are the readers' own words; the order matters for the prefix lookup of
// tagTypeFromProtocolString, where shorter family names must come first.
enum class TagType {
    ISO15,
    MFC,
    MFC_1k,
    MF_MINI,
    TagNPlay,
    MF_UL,
    MF_UL_EV1,
    MF_UL_C,
    MF_UL_NANO,
    MF_HOSPITALITY,
    NTAG,
    NTAG_213,
    NTAG_215,
    NTAG_216,
    NTAG_424,
    NTAG_426,
    MF_PLUS,
    MF_PLUS_EV1,
    MF_PLUS_EV2,
    MF_PLUS_S,
    MF_PLUS_X,
    MF_PLUS_SE,
    MF_DESFIRE_EV1,
    MF_DESFIRE_EV2,
    MF_DESFIRE_EV3,
    MF_DESFIRE_LIGHT,
    unknown,
};

#define TAGBENCH_TAG_TYPE(value, text)                                                    \
    EnumEntry<TagType> {                                                                  \
        TagType::value, QLatin1String(#value), QLatin1String(#value), QLatin1String(text) \
    }

template <>
struct EnumTable<TagType> {
    static constexpr std::array entries{
        TAGBENCH_TAG_TYPE(ISO15, "ISO15693"),
        TAGBENCH_TAG_TYPE(MFC, "Mifare Classic"),
        TAGBENCH_TAG_TYPE(MFC_1k, "Mifare Classic"),
        TAGBENCH_TAG_TYPE(MF_MINI, "Mifare Mini"),
        TAGBENCH_TAG_TYPE(TagNPlay, "Unknown"),
        TAGBENCH_TAG_TYPE(MF_UL, "Mifare Ultralight"),
        TAGBENCH_TAG_TYPE(MF_UL_EV1, "Mifare Ultralight EV1"),
        TAGBENCH_TAG_TYPE(MF_UL_C, "Mifare Ultralight C"),
        TAGBENCH_TAG_TYPE(MF_UL_NANO, "Mifare Ultralight Nano"),
        TAGBENCH_TAG_TYPE(MF_HOSPITALITY, "Mifare Hospitality"),
        TAGBENCH_TAG_TYPE(NTAG, "Ntag"),
        TAGBENCH_TAG_TYPE(NTAG_213, "Ntag 213"),
        TAGBENCH_TAG_TYPE(NTAG_215, "Ntag 215"),
        TAGBENCH_TAG_TYPE(NTAG_216, "Ntag 216"),
        TAGBENCH_TAG_TYPE(NTAG_424, "Ntag 424"),
        TAGBENCH_TAG_TYPE(NTAG_426, "Ntag 426"),
        TAGBENCH_TAG_TYPE(MF_PLUS, "Mifare Plus"),
        TAGBENCH_TAG_TYPE(MF_PLUS_EV1, "Mifare Plus EV1"),
        TAGBENCH_TAG_TYPE(MF_PLUS_EV2, "Mifare Plus EV2"),
        TAGBENCH_TAG_TYPE(MF_PLUS_S, "Mifare Plus S"),
        TAGBENCH_TAG_TYPE(MF_PLUS_X, "Mifare Plus X"),
        TAGBENCH_TAG_TYPE(MF_PLUS_SE, "Mifare Plus SE"),
        TAGBENCH_TAG_TYPE(MF_DESFIRE_EV1, "Mifare Desfire EV1"),
        TAGBENCH_TAG_TYPE(MF_DESFIRE_EV2, "Mifare Desfire EV2"),
        TAGBENCH_TAG_TYPE(MF_DESFIRE_EV3, "Mifare Desfire EV3"),
        TAGBENCH_TAG_TYPE(MF_DESFIRE_LIGHT, "Mifare Desfire Light"),
        TAGBENCH_TAG_TYPE(unknown, "Unknown"),
    };
};

#undef TAGBENCH_TAG_TYPE

// The type a reader's tag-type word names: the value whose name equals the word, else the first
// value (in declaration order) whose name is a prefix of it, else unknown. So "NTAG_213X" reads as
// NTAG and "ISO15693" as ISO15.
TagType tagTypeFromProtocolString(QStringView text);

// Mifare Classic family.
bool isMfc(TagType type);
// NTAG family, which includes Ultralight C but not the other Ultralights.
bool isNtag(TagType type);

}  // namespace tagbench::rfid
