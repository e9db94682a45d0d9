#pragma once

#include <optional>

#include "rfid/hf_tag_records.h"
#include "rfid/mfc_key_type.h"

namespace tagbench::ui {

// Which key may rewrite a sector's trailer, read from the access bits as trailer conditions.
struct MfcKeyRights {
    std::optional<rfid::MfcKeyType> keysWriter;        // may write key A and key B
    std::optional<rfid::MfcKeyType> accessBitsWriter;  // may write the access bits
};

MfcKeyRights mfcKeyRights(const rfid::MfcAccessBits& bits);

// True for the three settings under which the access bits can still be changed afterwards.
bool keepsAccessBitsWritable(const rfid::MfcAccessBits& bits);

// The trailer of the sector that holds `block`: every fourth block in the first 32 sectors of
// four blocks, every sixteenth above them (the 16-block sectors of the 4K card).
int mfcTrailerBlock(int block);

}  // namespace tagbench::ui
