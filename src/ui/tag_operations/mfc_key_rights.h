#pragma once

#include <optional>

#include "rfid/hf_tag_records.h"
#include "rfid/mfc_key_type.h"

namespace tagbench {

// Which key may rewrite a sector's trailer, read from the access bits as trailer conditions.
struct MfcKeyRights {
    std::optional<MfcKeyType> keysWriter;        // may write key A and key B
    std::optional<MfcKeyType> accessBitsWriter;  // may write the access bits
};

MfcKeyRights mfcKeyRights(const MfcAccessBits& bits);

// True for the three settings under which the access bits can still be changed afterwards.
bool keepsAccessBitsWritable(const MfcAccessBits& bits);

}  // namespace tagbench
