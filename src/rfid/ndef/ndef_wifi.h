#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "rfid/ndef/ndef_message.h"

namespace tagbench::rfid {

// A Wi-Fi network as the Wi-Fi simple configuration token of a tag carries it.
struct WifiCredential {
    QString ssid;
    // "OPEN", "WPA" or "WPA2" (personal, with a pre-shared key).
    QString authentication = QStringLiteral("WPA2");
    // The pre-shared key: 8 to 63 printable characters or 64 hex digits; empty for OPEN.
    QByteArray key;
    // The encryption the token names ("NONE", "TKIP", "AES", ...), filled when read.
    QString encryption;
};

// The MIME record application/vnd.wfa.wsc holding one credential. Throws NdefError for an
// SSID outside 1 to 32 bytes, an unknown authentication word or a key that does not suit it.
NdefRecord ndefWifiRecord(const WifiCredential& credential);
// The first credential of a Wi-Fi simple configuration payload; throws NdefError for attributes
// whose lengths run beyond the payload, or when it holds no credential.
WifiCredential decodeWifiCredential(const QByteArray& payload);

// The authentication words the builder takes, for help texts.
QString wifiAuthenticationWords();

extern const QByteArray kWifiMimeType;

}  // namespace tagbench::rfid
