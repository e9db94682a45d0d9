/*
 * Declares the coroutines that the command table points to, one per command, all with the
 * signature that Runner expects so that they can be stored and called alike.
 */
#pragma once

#include <qcoro/qcorotask.h>

#include "invocation.h"

namespace tagbench::cli {

class CliSession;

// The parameters are references, so the session and the invocation must outlive the returned task.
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

}  // namespace tagbench::cli
