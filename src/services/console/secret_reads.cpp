/*
 * Finds Wi-Fi keys in block read data by running its bytes through a small state machine shared by
 * all holds. Outside a key, a four-byte window looks for the attribute and its length; inside one,
 * a counter says how many bytes remain to be masked. Both persist between lines, so lines must be
 * passed in the order received.
 */
#include "services/console/secret_reads.h"

#include "services/console/network_key.h"

namespace tagbench::services {

namespace {

struct Stream {
    int holds = 0;
    // The last four bytes seen: the attribute and its length.
    quint32 window = 0;
    // Bytes of a key still to come.
    int keyBytes = 0;
};

// One thread runs everything: the stream needs no lock.
Stream& stream() {
    static Stream state;
    return state;
}

int hexValue(QChar c) {
    // A character outside Latin-1 converts to 0 and is therefore rejected below.
    const char l = c.toLatin1();
    if (l >= '0' && l <= '9') {
        return l - '0';
    }
    if (l >= 'a' && l <= 'f') {
        return l - 'a' + 10;
    }
    if (l >= 'A' && l <= 'F') {
        return l - 'A' + 10;
    }
    return -1;
}

}  // namespace

SecretReads::SecretReads() {
    Stream& state = stream();
    // Only the first hold resets the stream; a nested one must not lose a key that is half read.
    if (state.holds++ == 0) {
        state.window = 0;
        state.keyBytes = 0;
    }
}

SecretReads::~SecretReads() {
    --stream().holds;
}

QString SecretReads::masked(const QString& line) {
    static const QLatin1String prefix("+READ: ");
    Stream& state = stream();
    if (state.holds == 0 || !line.startsWith(prefix)) {
        return line;
    }
    QString text = line;
    for (qsizetype at = prefix.size(); at + 1 < text.size(); at += 2) {
        const int high = hexValue(text[at]);
        const int low = hexValue(text[at + 1]);
        // Stops at the first pair that is not hex; the state stays for the next line.
        if (high < 0 || low < 0) {
            break;
        }
        if (state.keyBytes > 0) {
            --state.keyBytes;
            text[at] = QLatin1Char('*');
            text[at + 1] = QLatin1Char('*');
            continue;
        }
        state.window = (state.window << 8) | quint32(high << 4 | low);
        // After the bytes 10 27 00 03 the window is 0x10270003: the upper half matches and the
        // lower half sets keyBytes to 3, so the next three bytes are masked. The cap limits how
        // much a false match or a damaged length can hide.
        if ((state.window >> 16) == kNetworkKeyAttribute) {
            state.keyBytes = qMin(int(state.window & 0xFFFF), kLongestNetworkKey);
            state.window = 0;
        }
    }
    return text;
}

}  // namespace tagbench::services
