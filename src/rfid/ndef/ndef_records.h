#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

#include "rfid/ndef/ndef_message.h"

namespace tagbench::rfid {

// Builders of the records an operator writes. Each throws NdefError naming the field and its
// limit for a value the record cannot carry.

// URI record; the longest known prefix ("https://www." and so on) becomes its one-byte code.
NdefRecord ndefUriRecord(const QString& uri);
// Text record with a language code of 1 to 63 letters, digits and dashes (such as "en" or
// "de-CH"), in UTF-8 or, when asked, UTF-16 (big-endian, no byte order mark).
NdefRecord ndefTextRecord(const QString& text, const QString& language, bool utf16 = false);
// A vCard as a MIME record of type text/vcard; the text must start with BEGIN:VCARD.
NdefRecord ndefVcardRecord(const QByteArray& vcard);
NdefRecord ndefMimeRecord(const QByteArray& mimeType, const QByteArray& payload);
// External type such as "example.com:mytype" (domain, colon, type).
NdefRecord ndefExternalRecord(const QByteArray& type, const QByteArray& payload);
// The Android application record that opens (or offers to install) that package.
NdefRecord ndefAndroidAppRecord(const QString& package);

// What a record says, for the operator: its kind and named fields in a fixed order. Never
// throws; a payload its kind cannot read yields the field "error" with the reason. Secrets (a
// Wi-Fi network key) are shown masked, one '*' per character.
struct NdefRecordView {
    QString kind;
    QList<std::pair<QString, QString>> fields;

    QString field(const QString& name) const;
};

NdefRecordView describeNdefRecord(const NdefRecord& record);

// The URI prefix codes 0x01 to 0x23 (index = code); code 0 is the empty prefix.
const QList<QString>& ndefUriPrefixes();

}  // namespace tagbench::rfid
