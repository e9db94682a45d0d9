#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

namespace tagbench::rfid {

// A part of the tag memory that a lock control or memory control TLV sets aside; NDEF data
// must not be written over it. Addresses count bytes from the start of the tag memory.
struct NdefReservedArea {
    enum class Kind { lockBits, memory };
    Kind kind;
    int start = 0;
    int bytes = 0;
};

// The TLV blocks of an NDEF data area, as far as the first NDEF TLV or the terminator.
struct NdefTlvArea {
    std::optional<QByteArray> message;  // the value of the first NDEF TLV
    // The lock and memory control TLVs before it, as they stand (type, length and value), so that
    // a new message can be written behind them unchanged.
    QByteArray controlTlvs;
    QList<NdefReservedArea> reserved;
    bool terminated = false;
};

// Walks the TLV blocks of a data area. Every length is checked against the bytes left before
// anything is copied; NdefError otherwise, and for an area beyond kMaxNdefAreaBytes.
NdefTlvArea parseNdefTlvs(const QByteArray& area);

constexpr qsizetype kMaxNdefAreaBytes = 65536;

// The bytes to write at the start of a data area of `capacity` bytes: the control TLVs, the NDEF
// TLV with the message and, where it fits, the terminator. Throws NdefError naming the sizes
// when the message does not fit.
QByteArray buildNdefTlvs(const QByteArray& controlTlvs, const QByteArray& message, int capacity);

// The space a message of that many bytes takes in a data area behind these control TLVs.
int ndefTlvBytes(qsizetype controlBytes, qsizetype messageBytes);

}  // namespace tagbench::rfid
