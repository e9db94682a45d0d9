#pragma once

#include <QString>

namespace tagbench::cli {

enum class LogLevel { info, warning, error };

// One line of the bridge's log on standard error: the UTC time, the level, the text
// ("2027-01-01T16:23:05.120Z warning dock: ..."); a line break inside the text becomes a blank.
void bridgeLog(LogLevel level, const QString& text);

}  // namespace tagbench::cli
