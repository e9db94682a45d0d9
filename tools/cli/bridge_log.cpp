/*
 * Writes each message as one line to standard error in the local 8-bit encoding, and flushes it at
 * once.
 */
#include "bridge_log.h"

#include <array>
#include <cstdio>

#include "bridge_message.h"

namespace tagbench::cli {

void bridgeLog(LogLevel level, const QString& text) {
    // In the order of LogLevel, whose value is the index here.
    static constexpr std::array kLevels{"info", "warning", "error"};
    QString line = bridgeTimeNow() + QLatin1Char(' ') +
                   QLatin1String(kLevels.at(std::size_t(level))) + QLatin1Char(' ') + text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
    std::fflush(stderr);
}

}  // namespace tagbench::cli
