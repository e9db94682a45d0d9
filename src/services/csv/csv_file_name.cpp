/*
 * Builds the path of a log file from a folder and a moment, joining with "/" and converting to the
 * platform's separator at the end.
 */
#include "services/csv/csv_file_name.h"

#include <QDir>

namespace tagbench::services {

QString csvFileName(const QDateTime& localTime) {
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    return QStringLiteral("%1-%2-%3T%4-%5-%6_reader-data.csv")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(time.hour())
        .arg(time.minute())
        .arg(time.second());
}

QString csvFilePath(const QString& folder, const QDateTime& localTime) {
    QString path = QDir::fromNativeSeparators(folder);
    // Normalized first, so this one test also covers a Windows folder ending in a backslash.
    if (!path.endsWith(u'/')) {
        path += u'/';
    }
    return QDir::toNativeSeparators(path + csvFileName(localTime));
}

}  // namespace tagbench::services
