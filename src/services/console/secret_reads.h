#pragma once

#include <QString>

namespace tagbench::services {

// Block reads whose data may carry a secret, such as the Wi-Fi key inside an NDEF message. While
// a SecretReads object is held, the data of received block reads ("+READ: " and hex) is followed
// as one byte stream, and the bytes of every Wi-Fi network key in it (the credential attribute
// 10 27, its length, then the key) are masked in the trace, across lines; the hold ends with the
// object. The key's position is only known from the bytes before it, so a trace written line by
// line can be masked without waiting for the end of the message.
class SecretReads {
public:
    SecretReads();
    SecretReads(const SecretReads&) = delete;
    SecretReads& operator=(const SecretReads&) = delete;
    ~SecretReads();

    // The masked form of a received line, or the line itself.
    static QString masked(const QString& line);
};

}  // namespace tagbench::services
