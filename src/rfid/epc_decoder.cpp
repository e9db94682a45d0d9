#include "rfid/epc_decoder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tagbench::rfid {

namespace {

// The split of the company prefix and the field after it, per partition value 0..6.
struct Partition {
    int prefixBits;
    int prefixDigits;
    int referenceBits;
    int referenceDigits;
};
using PartitionTable = std::array<Partition, 7>;

constexpr PartitionTable kSgtinPartitions{{{40, 12, 4, 1},
                                           {37, 11, 7, 2},
                                           {34, 10, 10, 3},
                                           {30, 9, 14, 4},
                                           {27, 8, 17, 5},
                                           {24, 7, 20, 6},
                                           {20, 6, 24, 7}}};
// Same bits as SGTIN, but the asset type has no indicator digit.
constexpr PartitionTable kGraiPartitions{{{40, 12, 4, 0},
                                          {37, 11, 7, 1},
                                          {34, 10, 10, 2},
                                          {30, 9, 14, 3},
                                          {27, 8, 17, 4},
                                          {24, 7, 20, 5},
                                          {20, 6, 24, 6}}};
constexpr PartitionTable kSsccPartitions{{{40, 12, 18, 5},
                                          {37, 11, 21, 6},
                                          {34, 10, 24, 7},
                                          {30, 9, 28, 8},
                                          {27, 8, 31, 9},
                                          {24, 7, 34, 10},
                                          {20, 6, 38, 11}}};
constexpr PartitionTable kSglnPartitions{{{40, 12, 1, 0},
                                          {37, 11, 4, 1},
                                          {34, 10, 7, 2},
                                          {30, 9, 11, 3},
                                          {27, 8, 14, 4},
                                          {24, 7, 17, 5},
                                          {20, 6, 21, 6}}};
constexpr PartitionTable kGiaiPartitions{{{40, 12, 42, 13},
                                          {37, 11, 45, 14},
                                          {34, 10, 48, 15},
                                          {30, 9, 52, 16},
                                          {27, 8, 55, 17},
                                          {24, 7, 58, 18},
                                          {20, 6, 62, 19}}};

// What follows the company prefix and the reference.
enum class Tail {
    none,
    number,    // a decimal number without leading zeros, tailBits wide
    reserved,  // tailBits that must be zero, not part of the URI
    text,      // tailBits / 7 characters of 7 bits, zero-padded at the end
};

struct Scheme {
    std::uint8_t header;
    int bits;
    const char* uriName;
    const PartitionTable* partitions;
    // The reference keeps its leading zeros (a fixed number of digits), except for GIAI, whose
    // asset reference is a plain number.
    bool paddedReference;
    Tail tail;
    int tailBits;
};

constexpr std::array kSchemes{
    Scheme{0x30, 96, "sgtin", &kSgtinPartitions, true, Tail::number, 38},
    Scheme{0x31, 96, "sscc", &kSsccPartitions, true, Tail::reserved, 24},
    Scheme{0x32, 96, "sgln", &kSglnPartitions, true, Tail::number, 41},
    Scheme{0x33, 96, "grai", &kGraiPartitions, true, Tail::number, 38},
    Scheme{0x34, 96, "giai", &kGiaiPartitions, false, Tail::none, 0},
    Scheme{0x36, 198, "sgtin", &kSgtinPartitions, true, Tail::text, 140},
};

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

// The characters a serial may hold; those with a meaning in URIs are written escaped.
bool isSerialCharacter(std::uint64_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        return true;
    }
    static constexpr std::string_view kPunctuation = "!\"%&'()*+,-./:;<=>?_";
    return c < 128 && kPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

void appendUriCharacter(QString& uri, char c) {
    static constexpr std::string_view kEscaped = "\"%&/<>?";
    if (kEscaped.find(c) != std::string_view::npos) {
        uri += QLatin1Char('%');
        uri += QString::number(static_cast<unsigned char>(c), 16).toUpper().rightJustified(2, u'0');
    } else {
        uri += QLatin1Char(c);
    }
}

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

// Appends the serial characters; false for a character outside the set, a character after the
// padding began, or no character at all.
bool appendSerialText(QString& uri, BitReader& bits, int characters) {
    bool ended = false;
    int length = 0;
    for (int i = 0; i < characters; ++i) {
        const std::uint64_t c = bits.read(7);
        if (c == 0) {
            ended = true;
        } else if (ended || !isSerialCharacter(c)) {
            return false;
        } else {
            appendUriCharacter(uri, static_cast<char>(c));
            ++length;
        }
    }
    return length > 0;
}

const Scheme* schemeFor(std::uint8_t header) {
    for (const Scheme& scheme : kSchemes) {
        if (scheme.header == header) {
            return &scheme;
        }
    }
    return nullptr;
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
    const Scheme* scheme = schemeFor(static_cast<std::uint8_t>(bits.read(8)));
    // The reader reports the EPC in whole 16-bit words.
    if (!scheme || epcHex.size() != (scheme->bits + 15) / 16 * 4) {
        return QString();
    }
    bits.read(3);  // the filter value is not part of the identity
    const std::uint64_t partitionValue = bits.read(3);
    if (partitionValue >= scheme->partitions->size()) {
        return QString();
    }
    const Partition& partition = (*scheme->partitions)[partitionValue];
    const std::optional<QString> prefix =
        decimal(bits.read(partition.prefixBits), partition.prefixDigits, true);
    const std::optional<QString> reference = decimal(
        bits.read(partition.referenceBits), partition.referenceDigits, scheme->paddedReference);
    if (!prefix || !reference) {
        return QString();
    }

    QString uri = QStringLiteral("urn:epc:id:") + QLatin1String(scheme->uriName) + u':' + *prefix +
                  u'.' + *reference;
    switch (scheme->tail) {
        case Tail::none:
            break;
        case Tail::reserved:
            if (bits.read(scheme->tailBits) != 0) {
                return QString();
            }
            break;
        case Tail::number:
            uri += u'.' + QString::number(bits.read(scheme->tailBits));
            break;
        case Tail::text:
            uri += u'.';
            if (!appendSerialText(uri, bits, scheme->tailBits / 7)) {
                return QString();
            }
            break;
    }
    // Whatever fills the last word must be zero.
    while (bits.position() < epcHex.size() * 4) {
        if (bits.read(1) != 0) {
            return QString();
        }
    }
    return uri;
}

}  // namespace tagbench::rfid
