/*
 * Builds and checks the plan of a series before any tag is touched. seriesTemplate() makes the
 * template text, serialRange() or serialFile() gives the serials, and makeSeries() joins them with
 * the scheme, filter and password. The finished series then encodes one serial at a time on
 * demand. Bad input surfaces as a SeriesError whose text says which part was wrong.
 */
#include "services/commission/commission_series.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "rfid/epc_identity_parser.h"

namespace tagbench::services {

// Puts the serial in place of the template's "*" and encodes the result. It keeps nothing between
// calls, so the check in makeSeries() and the later write get the same EPC for a serial.
rfid::EncodedEpc CommissionSeries::encode(const QString& serial) const {
    try {
        return rfid::encodeEpc(rfid::withSerial(pattern, serial), scheme, filter);
    } catch (const rfid::EpcError& error) {
        throw SeriesError(QStringLiteral("Serial %1: %2").arg(serial, error.message()));
    }
}

bool takesReference(rfid::epc::Kind kind) {
    return kind != rfid::epc::Kind::sscc && kind != rfid::epc::Kind::giai;
}

QString seriesTemplate(rfid::epc::Kind kind, const QString& companyPrefix,
                       const QString& reference) {
    static const QRegularExpression gtin(QStringLiteral("^\\d{14}$"));
    if (kind == rfid::epc::Kind::sgtin && gtin.match(reference).hasMatch()) {
        // The indicator digit comes before the prefix.
        if (reference.mid(1, companyPrefix.size()) != companyPrefix) {
            throw SeriesError(QStringLiteral("GTIN: %1 does not hold the company prefix %2")
                                  .arg(reference, companyPrefix));
        }
        return QStringLiteral("(01)%1(21)*").arg(reference);
    }
    // An SGTIN reference that is not 14 digits long also takes this form.
    const QString head =
        QStringLiteral("urn:epc:id:%1:%2.").arg(QString(rfid::epc::kindName(kind)), companyPrefix);
    if (!takesReference(kind)) {
        return head + u'*';
    }
    return head + reference + QStringLiteral(".*");
}

// Both ends are included: 007-010 gives 007, 008, 009, 010, while 98-101 gives plain numbers
// without padding.
QStringList serialRange(const QString& range) {
    // Eighteen digits always fit a qint64, so neither the conversions nor the subtraction below
    // can overflow.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,18})-(\\d{1,18})$"));
    const QRegularExpressionMatch match = pattern.match(range);
    if (!match.hasMatch()) {
        throw SeriesError(
            QStringLiteral("serials: expected A-B with numbers A and B, not \"%1\"").arg(range));
    }
    const QString first = match.captured(1);
    const qint64 from = first.toLongLong();
    const qint64 to = match.captured(2).toLongLong();
    // The difference is one less than the count: 1-1000000 is just allowed, 0-1000000 is one too
    // many.
    if (to < from || to - from >= CommissionSeries::kMaxSerials) {
        throw SeriesError(QStringLiteral("serials: %1 must not be below %2 and hold at most %3")
                              .arg(to)
                              .arg(from)
                              .arg(CommissionSeries::kMaxSerials));
    }
    // The width is a minimum, not a limit: 08-101 gives 08, 09, 10 and so on up to 101. Width 0
    // pads nothing.
    const int width = first.startsWith(u'0') ? static_cast<int>(first.size()) : 0;
    QStringList serials;
    serials.reserve(to - from + 1);
    for (qint64 serial = from; serial <= to; ++serial) {
        serials.append(QString::number(serial).rightJustified(width, u'0'));
    }
    return serials;
}

QStringList serialFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw SeriesError(
            QStringLiteral("serial file: cannot read %1: %2").arg(path, file.errorString()));
    }
    // Checked before readAll() brings the file into memory.
    if (file.size() > CommissionSeries::kMaxSerialFileBytes) {
        throw SeriesError(QStringLiteral("serial file: %1 is larger than %2 bytes")
                              .arg(path)
                              .arg(CommissionSeries::kMaxSerialFileBytes));
    }
    QStringList serials;
    QSet<QString> seen;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also drops the carriage return of Windows line ends. Blank lines are skipped
        // but still counted, so the line numbers in the errors match an editor's.
        const QString serial = QString::fromUtf8(lines[i]).trimmed();
        if (serial.isEmpty()) {
            continue;
        }
        if (serial.size() > CommissionSeries::kMaxSerialLength) {
            throw SeriesError(QStringLiteral("serial file: line %1 is longer than %2 characters")
                                  .arg(i + 1)
                                  .arg(CommissionSeries::kMaxSerialLength));
        }
        // Tested before adding, so a file with exactly kMaxSerials serials passes.
        if (serials.size() >= CommissionSeries::kMaxSerials) {
            throw SeriesError(QStringLiteral("serial file: more than %1 serials")
                                  .arg(CommissionSeries::kMaxSerials));
        }
        // The journal finds a run's place by serial, so repeats would mislead it: with A, B, A and
        // only A journalled, the run would go on after the third entry and pass over B. The
        // comparison is by text, so 7 and 07 are different serials.
        if (seen.contains(serial)) {
            throw SeriesError(
                QStringLiteral("serial file: line %1 repeats serial %2").arg(i + 1).arg(serial));
        }
        seen.insert(serial);
        serials.append(serial);
    }
    if (serials.isEmpty()) {
        throw SeriesError(QStringLiteral("serial file: %1 holds no serial").arg(path));
    }
    return serials;
}

CommissionSeries makeSeries(const QString& templateText, std::optional<int> prefixLength,
                            const QString& scheme, std::optional<int> filter, QStringList serials,
                            const QString& accessPassword, bool lockEpc) {
    static const QRegularExpression password(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    CommissionSeries series;
    try {
        series.pattern = rfid::parseEpcIdentity(templateText, prefixLength, true);
        // The result is not used. An EpcError from either call becomes a SeriesError that begins
        // with "template: ".
        rfid::schemeOption(scheme);
    } catch (const rfid::EpcError& error) {
        throw SeriesError(QStringLiteral("template: ") + error.message());
    }
    if (!accessPassword.isEmpty() && !password.match(accessPassword).hasMatch()) {
        // Shows one asterisk per character typed, so the message gives the length but not the
        // password.
        throw SeriesError(QStringLiteral("access password: eight hex digits, not \"%1\"")
                              .arg(QString(accessPassword.size(), u'*')));
    }
    if (lockEpc && accessPassword.isEmpty()) {
        throw SeriesError(QStringLiteral("lock: locking the EPC needs an access password"));
    }
    series.scheme = scheme;
    series.filter = filter;
    series.accessPassword = accessPassword.toUpper();
    series.lockEpc = lockEpc;
    // The parameter is empty or unspecified after the move, so the loop below must read
    // series.serials.
    series.serials = std::move(serials);
    // Every serial is checked before the first write: a series never stops on one that does not
    // fit.
    for (const QString& serial : series.serials) {
        // Called only for its exception; the encoded EPC is dropped and made again at the write.
        // It needs the pattern, scheme and filter set above.
        series.encode(serial);
    }
    // The wait is not a parameter here: it keeps its default of 30 seconds unless the caller
    // changes it.
    return series;
}

}  // namespace tagbench::services
