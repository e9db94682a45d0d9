#pragma once

#include <QString>

namespace tagbench::cli {

// The bridge's client id when the configuration gives none: made at random on the first start
// and kept beside the configuration (bridge.json -> bridge.client-id), so that it stays the same
// across restarts and no cloned box shares it unless the file is copied too. Throws UsageError
// naming the file when it can be neither read nor written.
QString keptClientId(const QString& configPath);

// Where keptClientId keeps it.
QString clientIdPath(const QString& configPath);

}  // namespace tagbench::cli
