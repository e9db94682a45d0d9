// `encode`: a GS1 identity as the EPC to write, without a reader.

#include "cli_session.h"
#include "commands.h"
#include "rfid/epc_encoder.h"
#include "usage_error.h"

namespace tagbench::cli {

rfid::EpcOptions epcOptions(const Invocation& call) {
    rfid::EpcOptions options;
    options.scheme = call.text(QStringLiteral("--scheme"));
    if (call.has(QStringLiteral("--filter"))) {
        options.filter = call.number(QStringLiteral("--filter"));
    }
    if (call.has(QStringLiteral("--gcp-length"))) {
        options.prefixLength = call.number(QStringLiteral("--gcp-length"));
    }
    return options;
}

nlohmann::ordered_json epcJson(const rfid::EncodedEpc& epc) {
    nlohmann::ordered_json json;
    json["hex"] = epc.hex.toStdString();
    json["tagUri"] = epc.tagUri.toStdString();
    json["uri"] = epc.uri.toStdString();
    json["scheme"] = epc.scheme.toStdString();
    json["bits"] = epc.bits;
    return json;
}

QCoro::Task<int> runEncode(CliSession& session, const Invocation& call) {
    rfid::EncodedEpc encoded;
    try {
        encoded = rfid::encodeEpcText(call.positionals.at(0), epcOptions(call));
    } catch (const rfid::EpcError& error) {
        // What was asked for has no EPC: a usage error, like any other argument that does not fit.
        throw UsageError(error.message());
    }
    session.output().print(epcJson(encoded));
    co_return 0;
}

}  // namespace tagbench::cli
