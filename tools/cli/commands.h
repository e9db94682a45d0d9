#pragma once

#include <QString>
#include <functional>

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

QCoro::Task<int> runNdef(CliSession& session, const Invocation& call);
QCoro::Task<int> runDump(CliSession& session, const Invocation& call);
QCoro::Task<int> runRestore(CliSession& session, const Invocation& call);
QCoro::Task<int> runCompare(CliSession& session, const Invocation& call);

// Connects, finds the tag named by `keyOption` (--epc or --uid) by a fresh inventory, selects it
// and runs `operation` inside the same preparation the window makes; its exit status, or 1 once
// a failure was reported.
QCoro::Task<int> onTag(CliSession& session, const Invocation& call, const QString& keyOption,
                       std::function<QCoro::Task<int>()> operation);

}  // namespace tagbench::cli
