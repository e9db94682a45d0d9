#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "rfid/epc_encoder.h"
#include "rfid/epc_identity.h"
#include "rfid/tagbench_error.h"

namespace tagbench::services {

// A series that cannot be set up; the text names the field and the problem.
class SeriesError : public rfid::TagbenchError {
public:
    using rfid::TagbenchError::TagbenchError;
};

// What a series writes: a template whose serial is "*", the serials in order, the scheme and
// filter, and what is done after each write.
struct CommissionSeries {
    static constexpr int kMaxSerials = 1000000;
    static constexpr qint64 kMaxSerialFileBytes = 16 * 1024 * 1024;
    static constexpr int kMaxSerialLength = 64;

    rfid::EpcIdentity pattern;
    QString scheme;
    std::optional<int> filter;
    QStringList serials;
    // Eight hex digits written as the access password after the EPC; empty for none.
    QString accessPassword;
    // Lock the EPC bank with the access password.
    bool lockEpc = false;
    // How long to wait for each next single tag.
    std::chrono::milliseconds wait{30000};

    // The EPC of one serial; SeriesError (naming the serial) when it does not fit.
    rfid::EncodedEpc encode(const QString& serial) const;
};

// The template of a series from its fields: "urn:epc:id:KIND:PREFIX.REFERENCE.*", or
// "urn:epc:id:KIND:PREFIX.*" for the kinds whose serial follows the prefix (SSCC, GIAI). For an
// SGTIN the reference may also be the whole GTIN of 14 digits: "(01)GTIN(21)*", refused with a
// SeriesError when it does not hold the prefix. makeSeries checks the rest, given the prefix's
// length.
QString seriesTemplate(rfid::epc::Kind kind, const QString& companyPrefix,
                       const QString& reference);
// Whether the kind's template takes a reference (all but SSCC and GIAI).
bool takesReference(rfid::epc::Kind kind);

// "A-B": the numbers from A to B; A's leading zeros give every serial its width.
QStringList serialRange(const QString& range);
// One serial per line; blank lines are skipped, a serial given twice is refused.
QStringList serialFile(const QString& path);
// A series from its parts, every serial checked against the template at once.
CommissionSeries makeSeries(const QString& templateText, std::optional<int> prefixLength,
                            const QString& scheme, std::optional<int> filter, QStringList serials,
                            const QString& accessPassword, bool lockEpc);

}  // namespace tagbench::services
