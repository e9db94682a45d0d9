#include "rfid/epc_decoder.h"

#include <cstdint>
#include <optional>

#include "rfid/epc_schemes.h"

namespace tagbench::rfid {

namespace {

using epc::Partition;
using epc::Scheme;

// Reads the bits of a hex text from the most significant one on, at most 64 at a time.
class BitReader {
public:
    explicit BitReader(QStringView hex) : m_hex(hex) {}

    std::uint64_t read(int count) {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i, ++m_position) {
            const int nibble = nibbleValue(m_hex[m_position / 4]);
            value = (value << 1) | static_cast<std::uint64_t>((nibble >> (3 - m_position % 4)) & 1);
        }
        return value;
    }
    int position() const { return m_position; }

    static int nibbleValue(QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            return u - u'0';
        }
        if (u >= u'A' && u <= u'F') {
            return u - u'A' + 10;
        }
        if (u >= u'a' && u <= u'f') {
            return u - u'a' + 10;
        }
        return -1;
    }

private:
    QStringView m_hex;
    int m_position = 0;
};

constexpr std::uint64_t powerOfTen(int digits) {
    std::uint64_t value = 1;
    for (int i = 0; i < digits; ++i) {
        value *= 10;
    }
    return value;
}

// The number in decimal, padded with leading zeros to `digits` or not at all; nothing when it has
// more than `digits` digits.
std::optional<QString> decimal(std::uint64_t value, int digits, bool padded) {
    if (digits < 20 && value >= powerOfTen(digits)) {
        return std::nullopt;
    }
    if (!padded) {
        return QString::number(value);
    }
    if (digits == 0) {
        return QString();
    }
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// Characters of 7 bits in a field of `bits`, as URI text; nothing for a character outside the
// set, a character after the padding began, more than `most` characters, padding that is not
// zero, or no character at all.
std::optional<QString> text(BitReader& reader, int bits, int most) {
    QString uri;
    bool ended = false;
    int length = 0;
    for (int i = 0; i < bits / epc::kCharacterBits; ++i) {
        const std::uint64_t c = reader.read(epc::kCharacterBits);
        if (c == 0) {
            ended = true;
        } else if (ended || length == most || !epc::isSerialCharacter(static_cast<char32_t>(c))) {
            return std::nullopt;
        } else {
            epc::appendUriCharacter(uri, static_cast<char16_t>(c));
            ++length;
        }
    }
    if (reader.read(bits % epc::kCharacterBits) != 0 || length == 0) {
        return std::nullopt;
    }
    return uri;
}

std::optional<QString> reference(BitReader& reader, const Scheme& scheme,
                                 const Partition& partition) {
    if (scheme.reference == epc::Reference::text) {
        return text(reader, partition.referenceBits, partition.referenceDigits);
    }
    return decimal(reader.read(partition.referenceBits), partition.referenceDigits,
                   scheme.reference == epc::Reference::padded);
}

// The URI's part after the reference, with its dot; nothing when the bits do not decode.
std::optional<QString> tail(BitReader& reader, const Scheme& scheme) {
    switch (scheme.tail) {
        case epc::Tail::none:
            return QString();
        case epc::Tail::reserved:
            if (reader.read(scheme.tailBits) != 0) {
                return std::nullopt;
            }
            return QString();
        case epc::Tail::number:
            return u'.' + QString::number(reader.read(scheme.tailBits));
        case epc::Tail::text: {
            const std::optional<QString> serial =
                text(reader, scheme.tailBits, scheme.tailBits / epc::kCharacterBits);
            if (!serial) {
                return std::nullopt;
            }
            return u'.' + *serial;
        }
    }
    return std::nullopt;
}

}  // namespace

QString decodeEpcUri(QStringView epcHex) {
    if (epcHex.size() < 2) {
        return QString();
    }
    for (QChar c : epcHex) {
        if (BitReader::nibbleValue(c) < 0) {
            return QString();
        }
    }
    BitReader bits(epcHex);
    const Scheme* scheme = epc::schemeForHeader(static_cast<std::uint8_t>(bits.read(8)));
    // The reader reports the EPC in whole 16-bit words.
    if (!scheme || epcHex.size() != epc::hexLength(scheme->bits)) {
        return QString();
    }
    bits.read(epc::kFilterBits);  // the filter value is not part of the identity
    const std::uint64_t partitionValue = bits.read(epc::kPartitionBits);
    if (partitionValue >= scheme->partitions->size()) {
        return QString();
    }
    const Partition& partition = (*scheme->partitions)[partitionValue];
    const std::optional<QString> prefix =
        decimal(bits.read(partition.prefixBits), partition.prefixDigits, true);
    if (!prefix) {
        return QString();
    }
    const std::optional<QString> ref = reference(bits, *scheme, partition);
    if (!ref) {
        return QString();
    }
    const std::optional<QString> rest = tail(bits, *scheme);
    if (!rest) {
        return QString();
    }
    // Whatever fills the last word must be zero.
    while (bits.position() < epcHex.size() * 4) {
        if (bits.read(1) != 0) {
            return QString();
        }
    }
    return QStringLiteral("urn:epc:id:") + scheme->uriName + u':' + *prefix + u'.' + *ref + *rest;
}

}  // namespace tagbench::rfid
