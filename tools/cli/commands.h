#pragma once

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include "invocation.h"
#include "rfid/epc_encoder.h"

namespace tagbench::cli {

class CliSession;

QCoro::Task<int> runIdentify(CliSession& session, const Invocation& call);
QCoro::Task<int> runInventory(CliSession& session, const Invocation& call);
QCoro::Task<int> runSettings(CliSession& session, const Invocation& call);
QCoro::Task<int> runSet(CliSession& session, const Invocation& call);
QCoro::Task<int> runProfile(CliSession& session, const Invocation& call);
QCoro::Task<int> runUhfRead(CliSession& session, const Invocation& call);
QCoro::Task<int> runUhfWrite(CliSession& session, const Invocation& call);
QCoro::Task<int> runHfRead(CliSession& session, const Invocation& call);
QCoro::Task<int> runHfWrite(CliSession& session, const Invocation& call);
QCoro::Task<int> runDiscover(CliSession& session, const Invocation& call);
QCoro::Task<int> runBridge(CliSession& session, const Invocation& call);
QCoro::Task<int> runEncode(CliSession& session, const Invocation& call);
QCoro::Task<int> runCommission(CliSession& session, const Invocation& call);

// The options --scheme, --filter and --gcp-length of encode and commission.
rfid::EpcOptions epcOptions(const Invocation& call);
nlohmann::ordered_json epcJson(const rfid::EncodedEpc& epc);

}  // namespace tagbench::cli
