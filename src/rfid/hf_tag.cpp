/*
 * Builds the text form of a tag from its UID and type name.
 */
#include "rfid/hf_tag.h"

namespace tagbench::rfid {

QString HfTag::toString() const {
    return QStringLiteral("{uid: ") + uid + QStringLiteral(", tagType: TagType.") +
           enumName(tagType) + QLatin1Char('}');
}

}  // namespace tagbench::rfid
