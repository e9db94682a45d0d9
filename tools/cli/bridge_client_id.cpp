/*
 * Returns the client id stored beside the configuration, or makes a random one and stores it. A
 * file that exists decides the matter: if its content is unusable the start fails, and no new id
 * is made in its place.
 */
#include "bridge_client_id.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include "rfid/bounded_input.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

// An id the bridge made, with room for one an operator wrote in by hand.
constexpr qsizetype kMaxIdFileSize = 256;

bool usable(const QString& id) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    return allowed.match(id).hasMatch();
}

}  // namespace

QString clientIdPath(const QString& configPath) {
    const QFileInfo config(configPath);
    // Only the last suffix is replaced, so "a.b.json" gives "a.b.client-id".
    return config.dir().filePath(config.completeBaseName() + QStringLiteral(".client-id"));
}

QString keptClientId(const QString& configPath) {
    const QString path = clientIdPath(configPath);
    if (QFileInfo::exists(path)) {
        QString id;
        try {
            id = QString::fromUtf8(
                     rfid::readRegularFile(path, kMaxIdFileSize,
                                           QStringLiteral("Client id file %1").arg(path)))
                     .trimmed();
        } catch (const rfid::InputLimitError& error) {
            throw UsageError(error.message());
        }
        // An empty file fails here too, as the pattern needs at least one character.
        if (!usable(id)) {
            throw UsageError(QStringLiteral("Client id file %1 must hold 1 to 64 letters, digits, "
                                            "'_', '.' or '-'")
                                 .arg(path));
        }
        return id;
    }
    // Zeros pad the number to 16 hex digits, so 0x1f gives "tagbench-000000000000001f". The result
    // has 25 characters and passes the check above on the next start.
    const QString id = QStringLiteral("tagbench-%1")
                           .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    QSaveFile file(path);
    // QSaveFile puts the file in place only at commit, so a broken write leaves no partial id. Any
    // failure throws, because an unsaved id would differ after a restart.
    if (!file.open(QIODevice::WriteOnly) || file.write(id.toUtf8() + '\n') < 0 || !file.commit()) {
        throw UsageError(QStringLiteral("Client id file %1 cannot be written: %2; give "
                                        "broker.clientId in the configuration")
                             .arg(path, file.errorString()));
    }
    return id;
}

}  // namespace tagbench::cli
