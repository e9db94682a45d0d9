// `commission`: a series of serials written to tags presented one at a time, with its journal.

#include <cstdio>

#include "cli_session.h"
#include "commands.h"
#include "services/commission/commission_notifier.h"
#include "services/commission/commission_series.h"
#include "services/service_registry.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

// One day, 86400 seconds; seriesOf accepts that value and refuses 86401.
constexpr int kMaxWaitSeconds = 24 * 3600;

// An empty text becomes JSON null, so a record keeps the same keys whether or not a value is
// known.
nlohmann::ordered_json textOrNull(const QString& text) {
    if (text.isEmpty()) {
        return nullptr;
    }
    return text.toStdString();
}

// The ordered type writes the keys in the order they are assigned here; serial and result are
// written as text even when empty.
nlohmann::ordered_json recordJson(const services::CommissionRecord& record) {
    nlohmann::ordered_json json;
    json["serial"] = record.serial.toStdString();
    json["tid"] = textOrNull(record.tid);
    json["oldEpc"] = textOrNull(record.oldEpc);
    json["epc"] = textOrNull(record.epc);
    json["uri"] = textOrNull(record.uri);
    json["result"] = services::resultWord(record.result).toStdString();
    json["error"] = textOrNull(record.error);
    return json;
}

// Checks the options that depend on each other and builds the series before any reader is
// contacted. A bad combination, serial list or template thus ends as a usage error with no tag
// touched.
services::CommissionSeries seriesOf(const Invocation& call) {
    const bool range = call.has(QStringLiteral("--serials"));
    // Equal means both options were given or neither was; exactly one must be there.
    if (range == call.has(QStringLiteral("--serial-file"))) {
        throw UsageError(
            QStringLiteral("commission needs one of --serials A-B and --serial-file FILE"));
    }
    const bool lock = call.has(QStringLiteral("--lock"));
    if (lock && call.text(QStringLiteral("--lock")) != QLatin1String("epc")) {
        throw UsageError(QStringLiteral("--lock takes epc, not \"%1\"")
                             .arg(call.text(QStringLiteral("--lock"))));
    }
    const rfid::EpcOptions options = epcOptions(call);
    try {
        const QStringList serials =
            range ? services::serialRange(call.text(QStringLiteral("--serials")))
                  : services::serialFile(call.text(QStringLiteral("--serial-file")));
        services::CommissionSeries series = services::makeSeries(
            call.text(QStringLiteral("--template")), options.prefixLength, options.scheme,
            options.filter, serials, call.text(QStringLiteral("--access-password")), lock);
        // Without --wait the series keeps the waiting time makeSeries gave it.
        if (call.has(QStringLiteral("--wait"))) {
            const int seconds = call.number(QStringLiteral("--wait"), 1);
            if (seconds > kMaxWaitSeconds) {
                throw UsageError(
                    QStringLiteral("--wait takes at most %1 seconds").arg(kMaxWaitSeconds));
            }
            series.wait = std::chrono::seconds(seconds);
        }
        return series;
    } catch (const services::SeriesError& error) {
        throw UsageError(error.message());
    }
}

void sayOnStderr(const QString& line) {
    std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
    std::fflush(stderr);
}

}  // namespace

QCoro::Task<int> runCommission(CliSession& session, const Invocation& call) {
    const services::CommissionSeries series = seriesOf(call);
    const QString journal = call.text(QStringLiteral("--journal"));
    // The connection is dereferenced unchecked because the command's row in the table demands a
    // reader. A failed connection adds no line here and just returns 1.
    const bool connected = co_await session.connect(*call.connection);
    if (!connected) {
        co_return 1;
    }
    services::CommissionNotifier* commission = session.services().commissionProvider();
    // Each record is printed as soon as its tag is done, so the results so far are already out if
    // the series ends early.
    const QMetaObject::Connection records =
        QObject::connect(commission, &services::CommissionNotifier::recordDone,
                         [&session](const services::CommissionRecord& record) {
                             session.output().print(recordJson(record));
                         });
    // What the operator must do ("Place the next tag") goes to standard error, once per change.
    QString shown;
    const QMetaObject::Connection status =
        QObject::connect(commission, &services::CommissionNotifier::changed, [commission, &shown] {
            // The signal may come without a new status text, so the last one shown is compared:
            // the same prompt signalled twice in a row is printed once.
            if (commission->status() != shown) {
                shown = commission->status();
                sayOnStderr(shown);
            }
        });
    const bool complete = co_await commission->run(series, journal);
    // The lambdas refer to session and to the local variable shown, and no context object limits
    // the connections, so both must be cut before this coroutine returns and its locals go.
    QObject::disconnect(records);
    QObject::disconnect(status);
    co_return complete ? 0 : 1;
}

}  // namespace tagbench::cli
