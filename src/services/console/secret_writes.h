#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tagbench::services {

// Block writes whose data carries a secret, such as the Wi-Fi key inside an NDEF message. While
// a SecretWrites object holds a write, a trace shows that command with the secret's hex digits
// masked (maskSecrets); the hold ends with the object.
class SecretWrites {
public:
    SecretWrites() = default;
    SecretWrites(const SecretWrites&) = delete;
    SecretWrites& operator=(const SecretWrites&) = delete;
    ~SecretWrites();

    // The write of `dataHex` to `block`, where the hex digits [from, to) are secret.
    void hold(int block, const QString& dataHex, qsizetype from, qsizetype to);

    // The writes of the blocks of `image` (block n at byte n × blockSize) that carry part of a
    // Wi-Fi network key, as a restore of a whole tag memory sends them.
    void holdNetworkKeys(const QByteArray& image, int blockSize);

    // The masked form of a held block write command, or the command itself.
    static QString masked(const QString& command);

private:
    void holdMasked(int block, const QString& dataHex, const QString& masked);

    QList<QString> m_commands;
};

}  // namespace tagbench::services
