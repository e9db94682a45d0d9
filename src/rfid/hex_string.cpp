#include "rfid/hex_string.h"

#include <algorithm>

namespace tagbench::rfid {

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

// Index of the first bad pair, or -1 when every pair parsed.
qsizetype decodePairs(QStringView text, QByteArray& out) {
    const qsizetype pairs = text.size() / 2;
    out.resize(pairs);
    for (qsizetype i = 0; i < pairs; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            // The buffer already has its full size here, with the bytes from i on not yet set, so
            // a caller must drop it.
            return i;
        }
        // For "3F" this is 3 << 4 | 15, which is 63.
        out[i] = static_cast<char>(high << 4 | low);
    }
    return -1;
}

}  // namespace

QByteArray hexStringToBytes(QStringView text) {
    QByteArray bytes;
    const qsizetype bad = decodePairs(text, bytes);
    if (bad >= 0) {
        // The position counts characters, so bad pair 2 is reported at position 4.
        throw FormatException(QStringLiteral("Invalid hexadecimal byte \"%1\" at position %2")
                                  .arg(text.mid(2 * bad, 2))
                                  .arg(2 * bad));
    }
    return bytes;
}

std::optional<QByteArray> tryHexStringToBytes(QStringView text) {
    QByteArray bytes;
    if (decodePairs(text, bytes) >= 0) {
        return std::nullopt;
    }
    return bytes;
}

bool isHexDigits(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return hexDigit(c) >= 0; });
}

QString toHexString(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

}  // namespace tagbench::rfid
