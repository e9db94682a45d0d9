#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

#include "reply.h"

namespace tagbench::sim {

// Checks shared by the command handlers of every band.
std::optional<int> decimalArgument(const QByteArray& text, int min, int max);
// A list of decimals, each within min..max, with between minCount and maxCount entries.
std::optional<QList<int>> decimalList(const QList<QByteArray>& fields, int min, int max,
                                      int minCount, int maxCount);
// "0" or "1".
std::optional<bool> bitArgument(const QByteArray& text);
bool isHex(const QByteArray& text);

// Answers "+NAME: <reason>" and reports failure, so the client sees why before the ERROR.
bool refuse(Reply& reply, const QByteArray& name, const QByteArray& reason);

}  // namespace tagbench::sim
