#pragma once

#include <QString>
#include <optional>

#include "rfid/epc_schemes.h"
#include "rfid/tagbench_error.h"

namespace tagbench::rfid {

// A text that does not make an EPC. The message starts with the field it is about
// ("serial: ...", "company prefix: ...").
class EpcError : public TagbenchError {
public:
    using TagbenchError::TagbenchError;
};

// A GS1 identity in the fields of its pure-identity URI, characters unescaped.
struct EpcIdentity {
    epc::Kind kind = epc::Kind::sgtin;
    QString companyPrefix;
    // SGTIN: indicator and item reference; SSCC: extension and serial reference; SGLN: location
    // reference; GRAI: asset type; GIAI: individual asset reference.
    QString reference;
    // SGTIN and GRAI: serial; SGLN: extension; empty for SSCC and GIAI.
    QString serial;
    // What a tag URI gave; nullptr and nothing otherwise.
    const epc::Scheme* scheme = nullptr;
    std::optional<int> filter;
    // A template: the last field was "*" and is filled per serial (withSerial).
    bool serialPlaceholder = false;
};

// The name of the identity's last field as the messages give it ("serial", "extension",
// "asset reference", "serial reference").
QString serialFieldName(epc::Kind kind);
// The template with its "*" replaced by `serial`; a padded reference (SSCC) takes a shorter
// serial of digits with leading zeros.
EpcIdentity withSerial(const EpcIdentity& identity, const QString& serial);

}  // namespace tagbench::rfid
