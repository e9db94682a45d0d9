#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

namespace tagbench::rfid::epc {

// The split of the company prefix and the field after it, per partition value 0..6. For a text
// field the digits are its most characters.
struct Partition {
    int prefixBits;
    int prefixDigits;
    int referenceBits;
    int referenceDigits;
};
using PartitionTable = std::array<Partition, 7>;

// The kinds of GS1 identity an EPC here can carry; each has a 96-bit scheme and a longer one
// (SSCC only the 96-bit one).
enum class Kind { sgtin, sscc, sgln, grai, giai };

// How the field after the company prefix is written.
enum class Reference {
    padded,  // a fixed number of digits, leading zeros kept
    number,  // a decimal number without leading zeros
    text,    // up to referenceDigits characters of 7 bits, zero-padded to referenceBits
};

// What follows the company prefix and the reference.
enum class Tail {
    none,
    number,    // a decimal number without leading zeros, tailBits wide
    reserved,  // tailBits that must be zero, not part of the URI
    text,      // up to tailBits / 7 characters of 7 bits, zero-padded at the end
};

struct Scheme {
    QLatin1String name;  // as in the tag URI, e.g. "sgtin-96"
    Kind kind;
    QLatin1String uriName;  // as in the pure-identity URI, e.g. "sgtin"
    std::uint8_t header;
    int bits;
    const PartitionTable* partitions;
    Reference reference;
    Tail tail;
    int tailBits;
};

inline constexpr int kFilterBits = 3;
inline constexpr int kPartitionBits = 3;
inline constexpr int kHeaderBits = 8;
inline constexpr int kCharacterBits = 7;

const std::array<Scheme, 9>& schemes();
const Scheme* schemeForHeader(std::uint8_t header);
// By its tag-URI name, either case; nullptr for an unknown name.
const Scheme* schemeNamed(QStringView name);
// The 96-bit scheme of a kind.
const Scheme& defaultScheme(Kind kind);
// By the pure-identity name ("sgtin"); false for an unknown one.
bool kindNamed(QStringView uriName, Kind& kind);
QLatin1String kindName(Kind kind);
// The partition whose company prefix has that many digits; -1 when none has.
int partitionForPrefix(const PartitionTable& table, int prefixDigits);

// A character of the GS1 set a serial or text reference may hold.
bool isSerialCharacter(char32_t c);
// Appends a character of the set to a URI, escaping those with a meaning in URIs.
void appendUriCharacter(QString& uri, char16_t c);
// The characters of a text field that encode as URI text.
QString uriText(QStringView raw);

// Hex digits the reader reports for an EPC of `bits`: whole 16-bit words.
constexpr int hexLength(int bits) {
    return (bits + 15) / 16 * 4;
}

}  // namespace tagbench::rfid::epc
