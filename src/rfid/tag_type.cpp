/*
 * Maps reader text to a tag type and groups types into families.
 */
#include "rfid/tag_type.h"

namespace tagbench::rfid {

TagType tagTypeFromProtocolString(QStringView text) {
    const auto& entries = enumValues<TagType>();
    for (const auto& entry : entries) {
        if (text == entry.name) {
            return entry.value;
        }
    }
    // Runs only after no name matched exactly, and accepts text with extra characters behind a
    // known name. The first match in table order wins, so a longer name must precede any shorter
    // name it begins with.
    for (const auto& entry : entries) {
        if (text.startsWith(entry.name)) {
            return entry.value;
        }
    }
    return TagType::unknown;
}

bool isMfc(TagType type) {
    return type == TagType::MFC || type == TagType::MFC_1k;
}

bool isNtag(TagType type) {
    switch (type) {
        case TagType::MF_UL_C:
        case TagType::NTAG:
        case TagType::NTAG_213:
        case TagType::NTAG_215:
        case TagType::NTAG_216:
        case TagType::NTAG_424:
        case TagType::NTAG_426:
            return true;
        default:
            return false;
    }
}

}  // namespace tagbench::rfid
