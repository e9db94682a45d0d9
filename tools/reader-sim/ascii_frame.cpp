/*
 * Builds and checks command frames; the check rebuilds the expected frame and compares it whole.
 */
#include "ascii_frame.h"

namespace tagbench::sim {

quint16 asciiFrameCrc(QByteArrayView bytes) {
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        // The cast stops a negative char from sign-extending into the upper CRC byte.
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? static_cast<quint16>((crc >> 1) ^ 0x8408) : crc >> 1;
        }
    }
    return crc;
}

QByteArray asciiFrame(const QByteArray& word) {
    const QByteArray head = word + ' ';
    // Padding keeps leading zeros: a CRC of 0x1f becomes "001F".
    return head + QByteArray::number(asciiFrameCrc(head), 16).rightJustified(4, '0').toUpper();
}

std::optional<QByteArray> asciiFrameWord(const QByteArray& line) {
    if (line.size() < 3) {
        return std::nullopt;
    }
    const QByteArray word = line.left(3);
    for (const char c : word) {
        if (c < 'A' || c > 'Z') {
            return std::nullopt;
        }
    }
    // A bare word is accepted without a CRC.
    if (line.size() == 3) {
        return word;
    }
    if (line != asciiFrame(word)) {
        return std::nullopt;
    }
    return word;
}

}  // namespace tagbench::sim
