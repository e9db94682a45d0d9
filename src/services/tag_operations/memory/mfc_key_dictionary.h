#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tagbench::services {

// The keys a dump tries on every Mifare Classic sector: the well-known keys first, then the
// operator's own. Keys are 12 upper-case hex digits, each listed once.
class MfcKeyDictionary {
public:
    // The well-known keys alone.
    MfcKeyDictionary();

    // Adds the keys of a file: one key of 12 hex digits per line; blank lines and lines starting
    // with '#' are skipped. Throws TagFileError naming the file and the line, or the limit.
    void addFile(const QString& path);
    // Adds one key (12 hex digits); keys already listed keep their place.
    void add(const QString& key);
    // Puts a key first, so the key that opened one sector is tried first on the next.
    void prefer(const QString& key);

    const QList<QString>& keys() const { return m_keys; }

    static constexpr qsizetype kMaxFileBytes = 64 * 1024;
    static constexpr qsizetype kMaxKeys = 1024;
    static const QList<QString>& wellKnownKeys();

private:
    QList<QString> m_keys;
};

bool isMfcKeyText(const QString& text);

}  // namespace tagbench::services
