#pragma once

#include <QString>
#include <optional>

#include "rfid/epc_identity.h"

namespace tagbench::rfid {

// An EPC ready to be written: the hex the reader takes (whole 16-bit words, upper case), the
// EPC tag URI, the pure-identity URI, the scheme's name and its number of bits.
struct EncodedEpc {
    QString hex;
    QString tagUri;
    QString uri;
    QString scheme;
    int bits = 0;
};

struct EpcOptions {
    // A scheme name such as "sgtin-198"; empty for the tag URI's or else the kind's 96-bit one.
    QString scheme;
    // 0..7; the tag URI's or else 0 when absent.
    std::optional<int> filter;
    // The company prefix's length for element strings and Digital Link URIs.
    std::optional<int> prefixLength;
};

// The inverse of decodeEpcUri. Throws EpcError naming the field that does not fit: a number too
// large or with leading zeros where the scheme holds a number, characters outside the GS1 set,
// the wrong number of digits, a scheme of another kind, a filter outside 0..7.
EncodedEpc encodeEpc(const EpcIdentity& identity, const QString& schemeName,
                     std::optional<int> filter);
// parseEpcIdentity, then encodeEpc.
EncodedEpc encodeEpcText(QStringView text, const EpcOptions& options);
// The scheme by name ("scheme: unknown ..." otherwise); nullptr for an empty name.
const epc::Scheme* schemeOption(const QString& name);

}  // namespace tagbench::rfid
