#pragma once

#include <QDateTime>
#include <QString>

namespace tagbench::services {

// "2024-3-7T9-5-3_reader-data.csv" for 7 March 2024, 09:05:03 local time: numbers without
// leading zeros, so two files made within the same second share a name.
QString csvFileName(const QDateTime& localTime);

// The file in the chosen folder. The platform's separator joins them (the folder may already end
// in one), so the file lands inside the folder on every system.
QString csvFilePath(const QString& folder, const QDateTime& localTime);

}  // namespace tagbench::services
