#include "ui/tag_operations/mfc_key_rights.h"

#include <array>

namespace tagbench::ui {

namespace {

using Key = std::optional<rfid::MfcKeyType>;
constexpr Key A = rfid::MfcKeyType::A;
constexpr Key B = rfid::MfcKeyType::B;
constexpr Key none = std::nullopt;
constexpr int kSmallSectorBlocks = 128;  // 32 sectors of 4 blocks, then sectors of 16

// Indexed by C1C2C3 read as a binary number.
constexpr std::array<MfcKeyRights, 8> kTrailerRights{{
    {A, none},     // 000
    {A, A},        // 001
    {none, none},  // 010
    {B, B},        // 011
    {B, none},     // 100
    {none, B},     // 101
    {none, none},  // 110
    {none, none},  // 111
}};

// C1 is the highest bit: C1 off with C2 and C3 on gives 0 + 2 + 1 = 3, the row where key B may
// write both the keys and the bits.
std::size_t indexOf(const rfid::MfcAccessBits& bits) {
    return (bits.c1 ? 4u : 0u) | (bits.c2 ? 2u : 0u) | (bits.c3 ? 1u : 0u);
}

}  // namespace

MfcKeyRights mfcKeyRights(const rfid::MfcAccessBits& bits) {
    return kTrailerRights[indexOf(bits)];
}

bool keepsAccessBitsWritable(const rfid::MfcAccessBits& bits) {
    return mfcKeyRights(bits).accessBitsWriter.has_value();
}

int mfcTrailerBlock(int block) {
    return block < kSmallSectorBlocks ? (block | 3) : (block | 15);
}

}  // namespace tagbench::ui
