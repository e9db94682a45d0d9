/*
 * Runs the Mifare Classic commands against the selected tag. Each handler fetches the tag, parses
 * its arguments, checks access and only then reads or changes anything; a refusal puts its reason
 * in the reply and gives false. The handlers share two pieces of reader state: the authenticated
 * sector with its key, set by AUT, and the transfer buffer. IVL and RSVL load that buffer and TXF
 * writes it to a block, so a balance change takes AUT, then IVL, then TXF.
 */
#include "hf_mifare_commands.h"

#include <array>
#include <limits>
#include <utility>

#include "at_arguments.h"

namespace tagbench::sim {

namespace {

// Block numbers are parsed up to this limit, so one beyond the tag's memory counts as a valid
// argument and is refused later by the block checks with their own reason.
constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr int kKeyHexDigits = 12;
// Amounts are four-byte operands; the sign says increment or decrement.
constexpr qint64 kMaxAmount = Q_INT64_C(4294967296);

bool validKey(const QByteArray& text) {
    return text.size() == kKeyHexDigits && isHex(text);
}

std::optional<MfcKey> keyOf(const QByteArray& word) {
    if (word == "A") {
        return MfcKey::A;
    }
    if (word == "B") {
        return MfcKey::B;
    }
    return std::nullopt;
}

// Gives nothing unless the text is a whole decimal number within -limit to limit, both ends
// included.
std::optional<qint64> signedArgument(const QByteArray& text, qint64 limit) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A sign counts only in first place and with something after it: "-5" and "+5" pass, while
        // "-" and "5-" do not.
        if (!(c >= '0' && c <= '9') && !(i == 0 && (c == '-' || c == '+') && text.size() > 1)) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < -limit || value > limit) {
        return std::nullopt;
    }
    return value;
}

// Value blocks hold a signed 32-bit number, so -2147483648 and 2147483647 still fit and one step
// further does not.
bool fitsValue(qint64 value) {
    return value >= std::numeric_limits<qint32>::min() &&
           value <= std::numeric_limits<qint32>::max();
}

// Turns three bit characters, C1 first, into three numbers: "011" becomes 0, 1, 1.
std::optional<std::array<int, 3>> accessBitsOf(const QByteArray& text) {
    if (text.size() != 3) {
        return std::nullopt;
    }
    std::array<int, 3> bits{};
    for (int i = 0; i < 3; ++i) {
        const auto bit = bitArgument(text.mid(i, 1));
        if (!bit) {
            return std::nullopt;
        }
        bits[i] = *bit ? 1 : 0;
    }
    return bits;
}

}  // namespace

const CommandTable<HfMifareCommands>& HfMifareCommands::table() {
    using C = HfMifareCommands;
    static const CommandTable<C> rows{
        {"AUT", nullptr, nullptr, &C::authenticate}, {"RVL", nullptr, nullptr, &C::readValue},
        {"WVL", nullptr, nullptr, &C::writeValue},   {"IVL", nullptr, nullptr, &C::increment},
        {"RSVL", nullptr, nullptr, &C::restore},     {"TXF", nullptr, nullptr, &C::transfer},
        {"SKO", nullptr, nullptr, &C::setKeys},      {"GAB", nullptr, nullptr, &C::getAccessBits},
    };
    return rows;
}

std::optional<bool> HfMifareCommands::execute(const AtCommand& command, Reply& reply) {
    return table().run(*this, command, reply);
}

// Bad arguments and an illegal block are refused before the old authentication is dropped, so
// those mistakes leave the session as it was. A wrong key does end it.
bool HfMifareCommands::authenticate(const AtCommand& command, Reply& reply) {
    HfTag* tag = m_state.tagFor("AUT", reply, HfMemory::MifareClassic);
    if (tag == nullptr) {
        return false;
    }
    const QList<QByteArray>& args = command.arguments;
    const auto block = args.size() == 3 ? decimalArgument(args[0], 0, kMaxInt) : std::nullopt;
    const auto key = block ? keyOf(args[2]) : std::nullopt;
    // The order matters: a missing block also stands for a wrong argument count, and testing it
    // first keeps args[1] from being read when it is not there.
    if (!block || !key || !validKey(args[1])) {
        return refuse(reply, "AUT", "INVALID ARGUMENTS");
    }
    if (!tag->hasBlock(*block)) {
        return refuse(reply, "AUT", tag->illegalBlock(*block));
    }
    // A new authentication ends the previous one, whatever its outcome.
    m_state.mfcAuthentication.reset();
    // The buffered value goes too, so a value loaded by IVL or RSVL must be transferred before the
    // next AUT.
    m_state.transferBuffer.reset();
    const MfcSector& sector = tag->sectors[HfTag::sectorOf(*block)];
    const QByteArray& expected = *key == MfcKey::A ? sector.keyA : sector.keyB;
    // Comparing the decoded bytes makes the case of the hex digits irrelevant.
    if (QByteArray::fromHex(args[1]) != expected) {
        return refuse(reply, "AUT", "AUTHENTICATION FAILED");
    }
    // The sector is remembered rather than the block, so one AUT serves the other blocks of that
    // sector as well.
    m_state.mfcAuthentication = MfcAuthentication{HfTag::sectorOf(*block), *key};
    return true;
}

// The right is checked before the content, so a block the key may not use is reported as denied
// without telling whether it holds a value. When nothing is returned the reply already has its
// reason, and callers just return false.
std::optional<MfcValue> HfMifareCommands::valueFor(const QByteArray& name, HfTag& tag, int block,
                                                   MfcDataRight right, Reply& reply) {
    if (const auto denied = HfBlockAccess(m_state, tag).mifareData(block, right)) {
        refuse(reply, name, denied->reason);
        return std::nullopt;
    }
    const auto value = mfcValueOf(tag.block(block));
    if (!value) {
        refuse(reply, name, "NOT A VALUE BLOCK");
    }
    return value;
}

bool HfMifareCommands::readValue(const AtCommand& command, Reply& reply) {
    HfTag* tag = m_state.tagFor("RVL", reply, HfMemory::MifareClassic);
    if (tag == nullptr) {
        return false;
    }
    const auto block = decimalArgument(command.argumentText, 0, kMaxInt);
    if (!block) {
        return refuse(reply, "RVL", "INVALID ARGUMENTS");
    }
    const auto value = valueFor("RVL", *tag, *block, MfcDataRight::Read, reply);
    if (!value) {
        return false;
    }
    reply.add("+RVL: " + QByteArray::number(value->value) + ',' +
              QByteArray::number(value->address));
    return true;
}

// Formats a block from scratch without calling valueFor, so the target need not hold a value yet.
// The transfer buffer is not involved.
bool HfMifareCommands::writeValue(const AtCommand& command, Reply& reply) {
    HfTag* tag = m_state.tagFor("WVL", reply, HfMemory::MifareClassic);
    if (tag == nullptr) {
        return false;
    }
    const QList<QByteArray>& args = command.arguments;
    const bool count = args.size() == 3;
    const auto block = count ? decimalArgument(args[0], 0, kMaxInt) : std::nullopt;
    const auto value = count ? signedArgument(args[1], kMaxAmount) : std::nullopt;
    const auto address = count ? decimalArgument(args[2], 0, 255) : std::nullopt;
    if (!block || !value || !address) {
        return refuse(reply, "WVL", "INVALID ARGUMENTS");
    }
    // Two refusals are kept apart here: 3000000000 parses but does not fit a value block, while
    // 5000000000 is beyond kMaxAmount and already failed as an invalid argument.
    if (!fitsValue(*value)) {
        return refuse(reply, "WVL", "VALUE OUT OF RANGE");
    }
    const QByteArray data =
        mfcValueBlock(static_cast<qint32>(*value), static_cast<quint8>(*address));
    if (const auto denied = HfBlockAccess(m_state, *tag).write(*block, data)) {
        return refuse(reply, "WVL", denied->reason);
    }
    return true;
}

// Leaves the block itself unchanged: the result waits in the transfer buffer until TXF. A block
// holding 100 and an amount of -30 put 70 in the buffer.
bool HfMifareCommands::increment(const AtCommand& command, Reply& reply) {
    HfTag* tag = m_state.tagFor("IVL", reply, HfMemory::MifareClassic);
    if (tag == nullptr) {
        return false;
    }
    const QList<QByteArray>& args = command.arguments;
    const bool count = args.size() == 2;
    const auto block = count ? decimalArgument(args[0], 0, kMaxInt) : std::nullopt;
    const auto amount = count ? signedArgument(args[1], kMaxAmount) : std::nullopt;
    if (!block || !amount) {
        return refuse(reply, "IVL", "INVALID ARGUMENTS");
    }
    // There is no decrement command: a negative amount decrements, under the decrement right.
    const MfcDataRight right = *amount < 0 ? MfcDataRight::Decrement : MfcDataRight::Increment;
    const auto value = valueFor("IVL", *tag, *block, right, reply);
    if (!value) {
        return false;
    }
    // The sum is made in 64 bits, because two 32-bit extremes would overflow an int before the
    // range check could see it.
    const qint64 result = qint64{value->value} + *amount;
    // A value that would wrap is refused rather than turned into a wrong balance.
    if (!fitsValue(result)) {
        return refuse(reply, "IVL", "VALUE OUT OF RANGE");
    }
    // The address byte comes along from the source block, so TXF writes it to the target too.
    m_state.transferBuffer = MfcValue{static_cast<qint32>(result), value->address};
    return true;
}

// Loads the value unchanged, which makes RSVL on one block and TXF on another of the same sector a
// copy of value and address.
bool HfMifareCommands::restore(const AtCommand& command, Reply& reply) {
    HfTag* tag = m_state.tagFor("RSVL", reply, HfMemory::MifareClassic);
    if (tag == nullptr) {
        return false;
    }
    const auto block = decimalArgument(command.argumentText, 0, kMaxInt);
    if (!block) {
        return refuse(reply, "RSVL", "INVALID ARGUMENTS");
    }
    const auto value = valueFor("RSVL", *tag, *block, MfcDataRight::Decrement, reply);
    if (!value) {
        return false;
    }
    m_state.transferBuffer = value;
    return true;
}

// Needs the decrement right on the target even when the buffer was filled by an increment. The
// target's old content is not looked at, so it need not be a value block.
bool HfMifareCommands::transfer(const AtCommand& command, Reply& reply) {
    HfTag* tag = m_state.tagFor("TXF", reply, HfMemory::MifareClassic);
    if (tag == nullptr) {
        return false;
    }
    const auto block = decimalArgument(command.argumentText, 0, kMaxInt);
    if (!block) {
        return refuse(reply, "TXF", "INVALID ARGUMENTS");
    }
    if (const auto denied =
            HfBlockAccess(m_state, *tag).mifareData(*block, MfcDataRight::Decrement)) {
        return refuse(reply, "TXF", denied->reason);
    }
    // Tested after the access check, so a refused target keeps the buffer and the client can
    // transfer to another block.
    if (!m_state.transferBuffer) {
        return refuse(reply, "TXF", "TRANSFER BUFFER EMPTY");
    }
    // Taking the value empties the buffer: a second TXF needs a new IVL or RSVL first.
    const MfcValue buffered = *std::exchange(m_state.transferBuffer, std::nullopt);
    tag->setBlock(*block, mfcValueBlock(buffered.value, buffered.address));
    return true;
}

// All checks come before the first assignment, so a refused command leaves both keys and the
// access bits as they were.
bool HfMifareCommands::setKeys(const AtCommand& command, Reply& reply) {
    HfTag* tag = m_state.tagFor("SKO", reply, HfMemory::MifareClassic);
    if (tag == nullptr) {
        return false;
    }
    // Block, key A, key B and, optionally, C1C2C3 of that block.
    const QList<QByteArray>& args = command.arguments;
    const bool count = args.size() == 3 || args.size() == 4;
    const auto block = count ? decimalArgument(args[0], 0, kMaxInt) : std::nullopt;
    const auto bits = count && args.size() == 4 ? accessBitsOf(args[3]) : std::nullopt;
    // Missing bits are an error only when a fourth argument was sent; with three arguments the
    // access conditions stay unchanged.
    if (!block || !validKey(args[1]) || !validKey(args[2]) || (args.size() == 4 && !bits)) {
        return refuse(reply, "SKO", "INVALID ARGUMENTS");
    }
    if (const auto denied = HfBlockAccess(m_state, *tag).mifareSession(*block)) {
        return refuse(reply, "SKO", denied->reason);
    }
    MfcSector& sector = tag->sectors[HfTag::sectorOf(*block)];
    // Entry 3 belongs to the sector trailer, whose conditions govern keys and access bits
    // whichever block was named.
    const int trailerBits = sector.access[3];
    // Reading the key relies on mifareSession having passed, since without an authentication there
    // would be nothing to dereference.
    const MfcKey key = m_state.mfcAuthentication->key;
    if (!mfcTrailerRight(trailerBits, MfcTrailerRight::WriteKeys, key)) {
        return refuse(reply, "SKO", "ACCESS DENIED");
    }
    if (bits && !mfcTrailerRight(trailerBits, MfcTrailerRight::WriteAccessBits, key)) {
        return refuse(reply, "SKO", "ACCESS DENIED");
    }
    sector.keyA = QByteArray::fromHex(args[1]);
    sector.keyB = QByteArray::fromHex(args[2]);
    if (bits) {
        // Packs C1 as the highest bit, the form mfcDataRight and mfcTrailerRight take: "011" is
        // stored as 3.
        sector.access[HfTag::accessGroup(*block)] = (*bits)[0] << 2 | (*bits)[1] << 1 | (*bits)[2];
    }
    return true;
}

bool HfMifareCommands::getAccessBits(const AtCommand& command, Reply& reply) {
    HfTag* tag = m_state.tagFor("GAB", reply, HfMemory::MifareClassic);
    if (tag == nullptr) {
        return false;
    }
    const auto block = decimalArgument(command.argumentText, 0, kMaxInt);
    if (!block) {
        return refuse(reply, "GAB", "INVALID ARGUMENTS");
    }
    if (const auto denied = HfBlockAccess(m_state, *tag).mifareSession(*block)) {
        return refuse(reply, "GAB", denied->reason);
    }
    const MfcSector& sector = tag->sectors[HfTag::sectorOf(*block)];
    // The trailer's conditions decide here as well, even when the bits asked for are those of a
    // data block.
    if (!mfcTrailerRight(sector.access[3], MfcTrailerRight::ReadAccessBits,
                         m_state.mfcAuthentication->key)) {
        return refuse(reply, "GAB", "ACCESS DENIED");
    }
    const int bits = sector.access[HfTag::accessGroup(*block)];
    QByteArray text;
    // Goes from C1 down to C3, so a stored 6 is answered as "110", the same notation SKO takes.
    for (int shift = 2; shift >= 0; --shift) {
        text.append((bits >> shift) & 1 ? '1' : '0');
    }
    reply.add("+GAB: " + text);
    return true;
}

}  // namespace tagbench::sim
