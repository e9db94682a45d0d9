/*
 * Turns an EPC identity into the bits of a tag and the texts that go with them. The path is
 * encodeEpcText, which parses, then encodeEpc, which settles scheme, filter and partition and then
 * appends header, filter, partition, prefix, reference and tail to one BitWriter. That order is
 * the one decodeEpcUri reads in, so the two must change together. A value that does not fit throws
 * an EpcError through refuse, so no half-built result reaches the caller.
 */
#include "rfid/epc_encoder.h"

#include <QList>
#include <cstdint>

#include "rfid/epc_identity_parser.h"

namespace tagbench::rfid {

namespace {

using epc::Kind;
using epc::Scheme;

[[noreturn]] void refuse(const QString& field, const QString& problem) {
    throw EpcError(field + QStringLiteral(": ") + problem);
}

// Appends fields most significant bit first; bits above the 64 of a value are zero padding.
class BitWriter {
public:
    // Bits of the value above `count` are dropped silently, so callers check the range first. The
    // i < 64 test matters for long padding, because shifting a 64-bit value by 64 or more is
    // undefined.
    void write(std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            m_bits.append(i < 64 && ((value >> i) & 1) != 0);
        }
    }
    int size() const { return static_cast<int>(m_bits.size()); }
    // Zero-padded to whole 16-bit words.
    QString hex() const {
        QString text;
        // The length comes from the same function the decoder compares against. 198 bits, for
        // example, become 13 words or 52 hex digits, and the last 10 bits, which were never
        // written, read as 0 below.
        const int length = epc::hexLength(size());
        for (int nibble = 0; nibble < length; ++nibble) {
            int value = 0;
            for (int bit = 0; bit < 4; ++bit) {
                const int at = nibble * 4 + bit;
                value = value * 2 + (at < size() && m_bits[at] ? 1 : 0);
            }
            text += QChar(u"0123456789ABCDEF"[value]);
        }
        return text;
    }

private:
    QList<bool> m_bits;
};

QString referenceFieldName(Kind kind) {
    switch (kind) {
        case Kind::sgtin:
            return QStringLiteral("item reference");
        case Kind::sscc:
            return QStringLiteral("serial reference");
        case Kind::sgln:
            return QStringLiteral("location reference");
        case Kind::grai:
            return QStringLiteral("asset type");
        case Kind::giai:
            return QStringLiteral("asset reference");
    }
    return QStringLiteral("reference");
}

// True for an empty text too, so callers for whom empty is wrong test that themselves. Only ASCII
// digits count, not those of other scripts.
bool allDigits(const QString& text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// A decimal number below 2^bits; refused with its limit otherwise.
std::uint64_t number(const QString& field, const QString& text, int bits, const Scheme& scheme,
                     bool leadingZeros) {
    // A shift by 64 would be undefined, hence the separate case. 38 bits give a limit of
    // 274877906943.
    const std::uint64_t limit = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    if (text.isEmpty() || !allDigits(text)) {
        refuse(field, QStringLiteral("%1 takes digits only, not \"%2\"").arg(scheme.name, text));
    }
    // The field holds only the value, so "007" and "7" would give the same bits and the zeros
    // could not be read back. A lone "0" passes.
    if (!leadingZeros && text.size() > 1 && text.startsWith(u'0')) {
        refuse(field, QStringLiteral("%1 takes a number without leading zeros, not \"%2\"")
                          .arg(scheme.name, text));
    }
    bool ok = false;
    // The largest 64-bit number has 20 digits. A longer text leaves ok false and a 20-digit one
    // that overflows makes toULongLong clear it, so both end in the refusal below.
    const std::uint64_t value = text.size() <= 20 ? text.toULongLong(&ok) : 0;
    if (!ok || value > limit) {
        refuse(field,
               QStringLiteral("%1 does not fit %2 (at most %3)").arg(text, scheme.name).arg(limit));
    }
    return value;
}

// Writes the text at 7 bits a character and fills the rest of the field with zeros. The length is
// checked before anything is written, since a text longer than the field would make the padding
// count negative.
void writeText(BitWriter& bits, const QString& field, const QString& text, int fieldBits, int most,
               const Scheme& scheme) {
    if (text.isEmpty()) {
        refuse(field, QStringLiteral("must not be empty"));
    }
    if (text.size() > most) {
        refuse(field, QStringLiteral("%1 takes at most %2 characters, not %3")
                          .arg(scheme.name)
                          .arg(most)
                          .arg(text.size()));
    }
    for (const QChar c : text) {
        if (!epc::isSerialCharacter(c.unicode())) {
            refuse(field, QStringLiteral("\"%1\" is not a character of the GS1 set").arg(c));
        }
        bits.write(c.unicode(), epc::kCharacterBits);
    }
    // The zeros also end the text: the decoder takes the first zero character as the end. "AB" in
    // a field of 140 bits is 14 bits of text and 126 of padding.
    bits.write(0, fieldBits - static_cast<int>(text.size()) * epc::kCharacterBits);
}

const Scheme& chooseScheme(const EpcIdentity& identity, const QString& schemeName) {
    const Scheme* named = schemeOption(schemeName);
    if (named && identity.scheme && named != identity.scheme) {
        refuse(QStringLiteral("scheme"), QStringLiteral("%1 differs from the tag URI's %2")
                                             .arg(named->name, identity.scheme->name));
    }
    const Scheme* scheme = named ? named : identity.scheme;
    if (!scheme) {
        return epc::defaultScheme(identity.kind);
    }
    // A parsed tag URI takes its kind from its scheme and passes here; the check is for a name
    // that belongs to another kind, such as "sgln-96" for an SGTIN.
    if (scheme->kind != identity.kind) {
        refuse(QStringLiteral("scheme"),
               QStringLiteral("%1 does not carry a %2")
                   .arg(scheme->name, epc::kindName(identity.kind).toString().toUpper()));
    }
    return *scheme;
}

}  // namespace

const epc::Scheme* schemeOption(const QString& name) {
    if (name.isEmpty()) {
        return nullptr;
    }
    const Scheme* scheme = epc::schemeNamed(name);
    if (!scheme) {
        QStringList names;
        for (const Scheme& known : epc::schemes()) {
            names.append(known.name);
        }
        refuse(QStringLiteral("scheme"),
               QStringLiteral("unknown scheme \"%1\" (%2)").arg(name, names.join(u", ")));
    }
    return scheme;
}

EncodedEpc encodeEpc(const EpcIdentity& identity, const QString& schemeName,
                     std::optional<int> filterValue) {
    const Scheme& scheme = chooseScheme(identity, schemeName);
    if (filterValue && identity.filter && *filterValue != *identity.filter) {
        refuse(QStringLiteral("filter"), QStringLiteral("%1 differs from the tag URI's %2")
                                             .arg(*filterValue)
                                             .arg(*identity.filter));
    }
    // The argument wins, then the tag URI's filter, then 0. The range is checked afterwards
    // because BitWriter would cut a larger value down to its low bits instead of failing.
    const int filter = filterValue.value_or(identity.filter.value_or(0));
    if (filter < 0 || filter > 7) {
        refuse(QStringLiteral("filter"), QStringLiteral("%1 is not between 0 and 7").arg(filter));
    }
    // A template has an empty last field and must go through withSerial first, which fills the
    // field and resets the flag.
    if (identity.serialPlaceholder) {
        refuse(serialFieldName(identity.kind), QStringLiteral("\"*\" is not a serial"));
    }
    const QString& prefix = identity.companyPrefix;
    // The number of prefix digits alone selects the partition, which fixes how the bits are shared
    // between prefix and reference. The index is written to the tag as well, for the decoder to
    // look up the same row. A prefix of 7 digits in an SGTIN gives partition 5.
    const int partitionValue =
        allDigits(prefix) ? epc::partitionForPrefix(*scheme.partitions, prefix.size()) : -1;
    if (partitionValue < 0) {
        refuse(QStringLiteral("company prefix"),
               QStringLiteral("needs 6 to 12 digits, not \"%1\"").arg(prefix));
    }
    const epc::Partition& partition = (*scheme.partitions)[partitionValue];

    BitWriter bits;
    bits.write(scheme.header, epc::kHeaderBits);
    bits.write(static_cast<std::uint64_t>(filter), epc::kFilterBits);
    bits.write(static_cast<std::uint64_t>(partitionValue), epc::kPartitionBits);
    // The leading zeros of "0614141" are not stored; the decoder restores them because the
    // partition says the prefix has 7 digits.
    bits.write(prefix.toULongLong(), partition.prefixBits);

    const QString referenceField = referenceFieldName(identity.kind);
    const QString& reference = identity.reference;
    switch (scheme.reference) {
        case epc::Reference::padded:
            // The exact digit count is what lets leading zeros survive, as the decoder pads to it.
            // It can be 0, as for an SGLN with a 12-digit prefix, and then an empty reference is
            // right and is written as 0.
            if (reference.size() != partition.referenceDigits || !allDigits(reference)) {
                refuse(referenceField,
                       QStringLiteral("needs %1 digits with a company prefix of %2, not \"%3\"")
                           .arg(partition.referenceDigits)
                           .arg(prefix.size())
                           .arg(reference));
            }
            bits.write(reference.isEmpty() ? 0 : reference.toULongLong(), partition.referenceBits);
            break;
        case epc::Reference::number: {
            // Checked apart from the bit limit, since a number can fit the bits and still have
            // more digits than the decoder accepts. Text with other characters falls through to
            // number(), which refuses it.
            if (reference.size() > partition.referenceDigits && allDigits(reference)) {
                refuse(referenceField, QStringLiteral("%1 takes at most %2 digits here, not %3")
                                           .arg(scheme.name)
                                           .arg(partition.referenceDigits)
                                           .arg(reference.size()));
            }
            bits.write(number(referenceField, reference, partition.referenceBits, scheme, false),
                       partition.referenceBits);
            break;
        }
        case epc::Reference::text:
            writeText(bits, referenceField, reference, partition.referenceBits,
                      partition.referenceDigits, scheme);
            break;
    }

    const QString serialField = serialFieldName(identity.kind);
    switch (scheme.tail) {
        case epc::Tail::none:
        case epc::Tail::reserved:
            // identity.serial is not looked at here. Reserved bits have to be zero, or the decoder
            // rejects the EPC.
            bits.write(0, scheme.tailBits);
            break;
        case epc::Tail::number:
            bits.write(number(serialField, identity.serial, scheme.tailBits, scheme, false),
                       scheme.tailBits);
            break;
        case epc::Tail::text:
            writeText(bits, serialField, identity.serial, scheme.tailBits,
                      scheme.tailBits / epc::kCharacterBits, scheme);
            break;
    }

    // Both URIs share these fields; only the tag URI adds the filter. With sgtin-96 and filter 3,
    // 0614141.812345.6789 gives the hex 3074257BF7194E4000001A85 and the tag URI
    // urn:epc:tag:sgtin-96:3.0614141.812345.6789.
    QString fields = prefix + u'.' + epc::uriText(reference);
    if (scheme.tail == epc::Tail::number || scheme.tail == epc::Tail::text) {
        fields += u'.' + epc::uriText(identity.serial);
    }
    EncodedEpc encoded;
    encoded.hex = bits.hex();
    encoded.uri = QStringLiteral("urn:epc:id:") + scheme.uriName + u':' + fields;
    encoded.tagUri = QStringLiteral("urn:epc:tag:") + scheme.name + u':' + QString::number(filter) +
                     u'.' + fields;
    encoded.scheme = scheme.name;
    encoded.bits = scheme.bits;
    return encoded;
}

// The prefix length matters only to the parser, scheme and filter only to the encoder.
EncodedEpc encodeEpcText(QStringView text, const EpcOptions& options) {
    const EpcIdentity identity = parseEpcIdentity(text, options.prefixLength);
    return encodeEpc(identity, options.scheme, options.filter);
}

}  // namespace tagbench::rfid
