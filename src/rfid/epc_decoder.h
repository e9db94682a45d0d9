#pragma once

#include <QString>
#include <QStringView>

namespace tagbench::rfid {

// The pure-identity URI of an EPC written in one of the GS1 binary encodings SGTIN-96/-198,
// SSCC-96, SGLN-96/-195, GRAI-96/-170 and GIAI-96/-202, e.g. "urn:epc:id:sgtin:0614141.812345.6789"
// for "3074257BF7194E4000001A85". Anything else gives an empty text: an unknown header, a length
// other than the encoding's (in whole 16-bit words), a reserved partition, a number too large for
// its digits, a serial with characters outside the allowed set, or padding that is not zero.
// An empty answer is always preferred to a guess.
QString decodeEpcUri(QStringView epcHex);

}  // namespace tagbench::rfid
