#include "rfid/epc_schemes.h"

#include <string_view>

namespace tagbench::rfid::epc {

namespace {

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
// The asset reference as text: the field always ends at bit 202, and holds as many characters
// as the 30 of the element string leave after the company prefix.
constexpr PartitionTable kGiaiTextPartitions{{{40, 12, 148, 18},
                                              {37, 11, 151, 19},
                                              {34, 10, 154, 20},
                                              {30, 9, 158, 21},
                                              {27, 8, 161, 22},
                                              {24, 7, 164, 23},
                                              {20, 6, 168, 24}}};

using L = QLatin1String;
constexpr std::array<Scheme, 9> kSchemes{{
    {L("sgtin-96"), Kind::sgtin, L("sgtin"), 0x30, 96, &kSgtinPartitions, Reference::padded,
     Tail::number, 38},
    {L("sscc-96"), Kind::sscc, L("sscc"), 0x31, 96, &kSsccPartitions, Reference::padded,
     Tail::reserved, 24},
    {L("sgln-96"), Kind::sgln, L("sgln"), 0x32, 96, &kSglnPartitions, Reference::padded,
     Tail::number, 41},
    {L("grai-96"), Kind::grai, L("grai"), 0x33, 96, &kGraiPartitions, Reference::padded,
     Tail::number, 38},
    {L("giai-96"), Kind::giai, L("giai"), 0x34, 96, &kGiaiPartitions, Reference::number, Tail::none,
     0},
    {L("sgtin-198"), Kind::sgtin, L("sgtin"), 0x36, 198, &kSgtinPartitions, Reference::padded,
     Tail::text, 140},
    {L("grai-170"), Kind::grai, L("grai"), 0x37, 170, &kGraiPartitions, Reference::padded,
     Tail::text, 112},
    {L("giai-202"), Kind::giai, L("giai"), 0x38, 202, &kGiaiTextPartitions, Reference::text,
     Tail::none, 0},
    {L("sgln-195"), Kind::sgln, L("sgln"), 0x39, 195, &kSglnPartitions, Reference::padded,
     Tail::text, 140},
}};

}  // namespace

const std::array<Scheme, 9>& schemes() {
    return kSchemes;
}

const Scheme* schemeForHeader(std::uint8_t header) {
    for (const Scheme& scheme : kSchemes) {
        if (scheme.header == header) {
            return &scheme;
        }
    }
    return nullptr;
}

const Scheme* schemeNamed(QStringView name) {
    for (const Scheme& scheme : kSchemes) {
        if (name.compare(scheme.name, Qt::CaseInsensitive) == 0) {
            return &scheme;
        }
    }
    return nullptr;
}

const Scheme& defaultScheme(Kind kind) {
    for (const Scheme& scheme : kSchemes) {
        if (scheme.kind == kind && scheme.bits == 96) {
            return scheme;
        }
    }
    return kSchemes.front();
}

bool kindNamed(QStringView uriName, Kind& kind) {
    for (const Scheme& scheme : kSchemes) {
        if (uriName == scheme.uriName) {
            kind = scheme.kind;
            return true;
        }
    }
    return false;
}

QLatin1String kindName(Kind kind) {
    return defaultScheme(kind).uriName;
}

int partitionForPrefix(const PartitionTable& table, int prefixDigits) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].prefixDigits == prefixDigits) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool isSerialCharacter(char32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        return true;
    }
    static constexpr std::string_view kPunctuation = "!\"%&'()*+,-./:;<=>?_";
    return c < 128 && kPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

void appendUriCharacter(QString& uri, char16_t c) {
    static constexpr std::string_view kEscaped = "\"%&/<>?";
    if (c < 128 && kEscaped.find(static_cast<char>(c)) != std::string_view::npos) {
        uri += QLatin1Char('%');
        uri += QString::number(c, 16).toUpper().rightJustified(2, u'0');
    } else {
        uri += QChar(c);
    }
}

QString uriText(QStringView raw) {
    QString text;
    for (const QChar c : raw) {
        appendUriCharacter(text, c.unicode());
    }
    return text;
}

}  // namespace tagbench::rfid::epc
