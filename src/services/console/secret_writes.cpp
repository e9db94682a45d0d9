#include "services/console/secret_writes.h"

#include <QHash>

namespace tagbench::services {

namespace {

// One thread runs everything: the holds need no lock.
QHash<QString, QString>& held() {
    static QHash<QString, QString> commands;
    return commands;
}

}  // namespace

SecretWrites::~SecretWrites() {
    for (const QString& command : m_commands) {
        held().remove(command);
    }
}

void SecretWrites::hold(int block, const QString& dataHex, qsizetype from, qsizetype to) {
    const QString prefix = QStringLiteral("AT+WRT=%1,").arg(block);
    QString masked = dataHex;
    for (qsizetype i = qMax<qsizetype>(from, 0); i < qMin(to, masked.size()); ++i) {
        masked[i] = QLatin1Char('*');
    }
    // With and without the option flag the reader may add.
    for (const QString& tail : {QString(), QStringLiteral(",0"), QStringLiteral(",1")}) {
        const QString command = prefix + dataHex + tail;
        held().insert(command, prefix + masked + tail);
        m_commands.append(command);
    }
}

QString SecretWrites::masked(const QString& command) {
    return held().value(command, command);
}

}  // namespace tagbench::services
