#pragma once

#include <QString>

#include "rfid/tag_type.h"

namespace tagbench::rfid {

// One HF tag. The UID is kept exactly as the reader sent it; the type is overwritten in place
// when a type detection learns more about a tag that is already listed.
struct HfTag {
    QString uid;
    TagType tagType = TagType::unknown;

    QString toString() const;
};

}  // namespace tagbench::rfid
