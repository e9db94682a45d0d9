#pragma once

#include <QByteArray>

namespace tagbench::rfid {

// The capability container of an NDEF-formatted tag: where the NDEF data area lies, how large
// it is and whether it may be read and written.
struct NdefCapability {
    enum class Kind { type2, type5 };

    Kind kind = Kind::type2;
    int majorVersion = 1;
    int minorVersion = 0;
    // The byte of the tag memory where the data area starts, and its size in bytes.
    int areaStart = 0;
    int areaBytes = 0;
    bool readable = true;
    bool writable = true;
    // The container as it is on the tag (4 or 8 bytes).
    QByteArray bytes;
};

// Type 2 (NTAG, Ultralight): the four bytes of page 3. Type 5 (ISO 15693): the first four bytes
// of the memory, or eight when the third byte is 0 (the long form). Both throw NdefError for a
// container that is missing (no magic number) or of a mapping version other than 1.x.
NdefCapability parseType2Capability(const QByteArray& page3);
NdefCapability parseType5Capability(const QByteArray& firstBytes);

// The same container with the write access set to "never".
QByteArray readOnlyCapability(const NdefCapability& capability);

}  // namespace tagbench::rfid
