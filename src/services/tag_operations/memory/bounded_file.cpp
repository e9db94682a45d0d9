#include "services/tag_operations/memory/bounded_file.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>

#include "rfid/system_error_text.h"

namespace tagbench::services {

QByteArray readRegularFile(const QString& path, qsizetype limit, const QString& what) {
    const auto refuse = [&](const QString& reason) {
        return TagFileError(QStringLiteral("Cannot read the %1 %2: %3").arg(what, path, reason));
    };
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        throw refuse(rfid::systemErrorText(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw refuse(QStringLiteral("not a regular file"));
    }
    if (info.st_size > limit) {
        throw refuse(QStringLiteral("larger than %1 bytes").arg(limit));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw refuse(file.errorString());
    }
    // The file may have grown since it was looked at: one byte past the limit tells.
    const QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        throw refuse(file.errorString());
    }
    if (bytes.size() > limit) {
        throw refuse(QStringLiteral("larger than %1 bytes").arg(limit));
    }
    return bytes;
}

}  // namespace tagbench::services
