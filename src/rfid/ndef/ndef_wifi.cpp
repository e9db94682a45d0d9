#include "rfid/ndef/ndef_wifi.h"

#include <array>
#include <cctype>

#include "rfid/ndef/ndef_error.h"

namespace tagbench::rfid {

const QByteArray kWifiMimeType = QByteArrayLiteral("application/vnd.wfa.wsc");

namespace {

// Attribute types of the Wi-Fi simple configuration.
constexpr quint16 kVersion = 0x104A;
constexpr quint16 kCredential = 0x100E;
constexpr quint16 kNetworkIndex = 0x1026;
constexpr quint16 kSsid = 0x1045;
constexpr quint16 kAuthType = 0x1003;
constexpr quint16 kEncryptionType = 0x100F;
constexpr quint16 kNetworkKey = 0x1027;
constexpr quint16 kMacAddress = 0x1020;
constexpr quint16 kVendorExtension = 0x1049;

constexpr int kMaxSsidBytes = 32;
constexpr int kMinPassphrase = 8;
constexpr int kMaxPassphrase = 63;
constexpr int kHexKeyLength = 64;

struct AuthWord {
    const char* word;
    quint16 authType;
    quint16 encryptionType;
};

constexpr std::array kAuthWords{
    AuthWord{"OPEN", 0x0001, 0x0001},
    AuthWord{"WPA", 0x0002, 0x0004},
    AuthWord{"WPA2", 0x0020, 0x0008},
};

struct Word16 {
    quint16 value;
    const char* word;
};

constexpr std::array kAuthNames{Word16{0x0001, "OPEN"},     Word16{0x0002, "WPA"},
                                Word16{0x0004, "SHARED"},   Word16{0x0008, "WPA-EAP"},
                                Word16{0x0010, "WPA2-EAP"}, Word16{0x0020, "WPA2"},
                                Word16{0x0022, "WPA/WPA2"}};
constexpr std::array kEncryptionNames{Word16{0x0001, "NONE"}, Word16{0x0002, "WEP"},
                                      Word16{0x0004, "TKIP"}, Word16{0x0008, "AES"},
                                      Word16{0x000C, "AES/TKIP"}};

template <std::size_t N>
QString nameOf(const std::array<Word16, N>& names, quint16 value) {
    for (const Word16& entry : names) {
        if (entry.value == value) {
            return QString::fromLatin1(entry.word);
        }
    }
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

void appendAttribute(QByteArray& out, quint16 type, const QByteArray& value) {
    out.append(char(type >> 8)).append(char(type & 0xFF));
    out.append(char(value.size() >> 8)).append(char(value.size() & 0xFF));
    out.append(value);
}

QByteArray word16(quint16 value) {
    return QByteArray(1, char(value >> 8)) + char(value & 0xFF);
}

const AuthWord& authWord(const QString& text) {
    for (const AuthWord& entry : kAuthWords) {
        if (text.compare(QLatin1String(entry.word), Qt::CaseInsensitive) == 0) {
            return entry;
        }
    }
    throw NdefError(QStringLiteral("Unknown Wi-Fi authentication \"%1\" (use %2)")
                        .arg(text, wifiAuthenticationWords()));
}

bool isHexKey(const QByteArray& key) {
    if (key.size() != kHexKeyLength) {
        return false;
    }
    for (const char c : key) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

void checkKey(const AuthWord& auth, const QByteArray& key) {
    if (auth.authType == 0x0001) {
        if (!key.isEmpty()) {
            throw NdefError(QStringLiteral("An OPEN Wi-Fi network takes no key"));
        }
        return;
    }
    if (isHexKey(key)) {
        return;
    }
    bool printable = true;
    for (const char c : key) {
        printable = printable && c >= 0x20 && c < 0x7F;
    }
    if (!printable || key.size() < kMinPassphrase || key.size() > kMaxPassphrase) {
        throw NdefError(QStringLiteral(
            "The Wi-Fi key must be 8 to 63 printable ASCII characters or 64 hex digits"));
    }
}

// Attributes of one level: type, value. Lengths are checked against the bytes left.
struct Attribute {
    quint16 type;
    QByteArray value;
};

QList<Attribute> attributes(const QByteArray& bytes) {
    QList<Attribute> out;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4) {
            throw NdefError(QStringLiteral("Wi-Fi attribute at byte %1 is cut short").arg(at));
        }
        const quint16 type = quint16(quint8(bytes[at]) << 8 | quint8(bytes[at + 1]));
        const qsizetype length = quint8(bytes[at + 2]) << 8 | quint8(bytes[at + 3]);
        at += 4;
        if (length > bytes.size() - at) {
            throw NdefError(QStringLiteral("Wi-Fi attribute at byte %1 needs %2 bytes, %3 left")
                                .arg(at - 4)
                                .arg(length)
                                .arg(bytes.size() - at));
        }
        out.append(Attribute{type, bytes.mid(at, length)});
        at += length;
    }
    return out;
}

quint16 value16(const QByteArray& value) {
    return value.size() == 2 ? quint16(quint8(value[0]) << 8 | quint8(value[1])) : 0;
}

}  // namespace

QString wifiAuthenticationWords() {
    QStringList words;
    for (const AuthWord& entry : kAuthWords) {
        words.append(QString::fromLatin1(entry.word));
    }
    return words.join(QStringLiteral(", "));
}

NdefRecord ndefWifiRecord(const WifiCredential& credential) {
    const QByteArray ssid = credential.ssid.toUtf8();
    if (ssid.isEmpty() || ssid.size() > kMaxSsidBytes) {
        throw NdefError(
            QStringLiteral("The SSID must be 1 to 32 bytes long, not %1").arg(ssid.size()));
    }
    const AuthWord& auth = authWord(credential.authentication);
    checkKey(auth, credential.key);
    QByteArray inner;
    appendAttribute(inner, kNetworkIndex, QByteArray(1, '\x01'));
    appendAttribute(inner, kSsid, ssid);
    appendAttribute(inner, kAuthType, word16(auth.authType));
    appendAttribute(inner, kEncryptionType, word16(auth.encryptionType));
    appendAttribute(inner, kNetworkKey, credential.key);
    appendAttribute(inner, kMacAddress, QByteArray(6, '\xFF'));
    QByteArray payload;
    appendAttribute(payload, kVersion, QByteArray(1, '\x10'));
    appendAttribute(payload, kCredential, inner);
    // Version 2.0 in the Wi-Fi Alliance vendor extension.
    appendAttribute(payload, kVendorExtension, QByteArray::fromHex("00372A000120"));
    return NdefRecord{NdefTnf::mime, kWifiMimeType, {}, payload};
}

WifiCredential decodeWifiCredential(const QByteArray& payload) {
    for (const Attribute& outer : attributes(payload)) {
        if (outer.type != kCredential) {
            continue;
        }
        WifiCredential credential;
        credential.authentication.clear();
        for (const Attribute& field : attributes(outer.value)) {
            switch (field.type) {
                case kSsid:
                    credential.ssid = QString::fromUtf8(field.value);
                    break;
                case kAuthType:
                    credential.authentication = nameOf(kAuthNames, value16(field.value));
                    break;
                case kEncryptionType:
                    credential.encryption = nameOf(kEncryptionNames, value16(field.value));
                    break;
                case kNetworkKey:
                    credential.key = field.value;
                    break;
                default:
                    break;
            }
        }
        return credential;
    }
    throw NdefError(QStringLiteral("The Wi-Fi record holds no credential"));
}

}  // namespace tagbench::rfid
