#include "services/tag_operations/memory/mfc_key_dictionary.h"

#include <QRegularExpression>

#include "services/tag_operations/memory/bounded_file.h"

namespace tagbench::services {

const QList<QString>& MfcKeyDictionary::wellKnownKeys() {
    // Transport key, zero key, the application directory keys, the NFC Forum public key and a
    // few that card makers ship.
    static const QList<QString> keys{
        QStringLiteral("FFFFFFFFFFFF"), QStringLiteral("000000000000"),
        QStringLiteral("A0A1A2A3A4A5"), QStringLiteral("B0B1B2B3B4B5"),
        QStringLiteral("D3F7D3F7D3F7"), QStringLiteral("AABBCCDDEEFF"),
        QStringLiteral("4D3A99C351DD"), QStringLiteral("1A982C7E459A"),
    };
    return keys;
}

bool isMfcKeyText(const QString& text) {
    static const QRegularExpression key(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    return key.match(text).hasMatch();
}

MfcKeyDictionary::MfcKeyDictionary() : m_keys(wellKnownKeys()) {}

void MfcKeyDictionary::add(const QString& key) {
    const QString upper = key.toUpper();
    if (!m_keys.contains(upper)) {
        m_keys.append(upper);
    }
}

void MfcKeyDictionary::prefer(const QString& key) {
    const QString upper = key.toUpper();
    m_keys.removeAll(upper);
    m_keys.prepend(upper);
}

void MfcKeyDictionary::addFile(const QString& path) {
    const QByteArray bytes = readRegularFile(path, kMaxFileBytes, QStringLiteral("key file"));
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString line = QString::fromLatin1(lines[index]).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (!isMfcKeyText(line)) {
            throw TagFileError(QStringLiteral("Key file %1 line %2: not a key of 12 hex digits")
                                   .arg(path)
                                   .arg(index + 1));
        }
        if (m_keys.size() >= kMaxKeys && !m_keys.contains(line.toUpper())) {
            throw TagFileError(
                QStringLiteral("Key file %1 holds more than %2 keys").arg(path).arg(kMaxKeys));
        }
        add(line);
    }
}

}  // namespace tagbench::services
