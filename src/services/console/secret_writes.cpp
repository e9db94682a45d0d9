/*
 * Keeps one map, shared by all objects, from the full text of a block write command to the same
 * text with its secret hex digits starred out. hold() and holdNetworkKeys() each build a masked
 * copy of the data and pass it to holdMasked(), which fills the map; masked() looks commands up
 * there. Each object lists the commands it added, and its destructor removes them.
 */
#include "services/console/secret_writes.h"

#include <QBitArray>
#include <QHash>

#include "rfid/hex_string.h"
#include "services/console/network_key.h"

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
    QString masked = dataHex;
    // Clamped to the text: on "A1B2C3D4", from 2 to 6 gives "A1****D4".
    for (qsizetype i = qMax<qsizetype>(from, 0); i < qMin(to, masked.size()); ++i) {
        masked[i] = QLatin1Char('*');
    }
    holdMasked(block, dataHex, masked);
}

void SecretWrites::holdNetworkKeys(const QByteArray& image, int blockSize) {
    if (blockSize <= 0) {
        return;
    }
    const auto byte = [&image](qsizetype at) { return quint32(quint8(image[at])); };
    QBitArray secret(image.size());
    // Goes byte by byte, as the attribute may start at any offset.
    for (qsizetype at = 0; at + 4 <= image.size(); ++at) {
        if ((byte(at) << 8 | byte(at + 1)) != kNetworkKeyAttribute) {
            continue;
        }
        // The length is big-endian, so 00 08 reads as 8; the cap and the image's end keep a bogus
        // length from marking bytes outside the bit array.
        const qsizetype length =
            qMin<qsizetype>(byte(at + 2) << 8 | byte(at + 3), kLongestNetworkKey);
        const qsizetype end = qMin(at + 4 + length, image.size());
        for (qsizetype key = at + 4; key < end; ++key) {
            secret.setBit(key);
        }
    }
    for (qsizetype start = 0; start < image.size(); start += blockSize) {
        const QByteArray data = image.mid(start, blockSize);
        const QString dataHex = rfid::toHexString(data);
        QString masked = dataHex;
        bool any = false;
        for (qsizetype i = 0; i < data.size(); ++i) {
            if (secret.testBit(start + i)) {
                // Byte i is hex digits 2i and 2i + 1; a key crossing a block border is masked in
                // both blocks.
                masked[2 * i] = masked[2 * i + 1] = QLatin1Char('*');
                any = true;
            }
        }
        if (any) {
            holdMasked(int(start / blockSize), dataHex, masked);
        }
    }
}

void SecretWrites::holdMasked(int block, const QString& dataHex, const QString& masked) {
    const QString prefix = QStringLiteral("AT+WRT=%1,").arg(block);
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
