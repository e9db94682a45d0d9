#pragma once

#include <QByteArray>
#include <optional>

#include "hf_mifare_access.h"
#include "hf_reader_state.h"

namespace tagbench::sim {

// Why the reader refused to touch a block; `reason` is the text of its answer line.
struct BlockDenial {
    enum class Kind { OutOfRange, Locked, NotPermitted, NotSupported };
    Kind kind;
    QByteArray reason;
};
// Empty when the access was done.
using BlockOutcome = std::optional<BlockDenial>;

// One block of the selected tag read or written the way the reader does it for the block
// commands and the raw requests alike: range, authentication, access conditions, locks and the
// configuration lock all apply.
class HfBlockAccess {
public:
    HfBlockAccess(HfReaderState& state, HfTag& tag) : m_state(state), m_tag(tag) {}

    BlockOutcome read(int block, QByteArray& data);
    BlockOutcome write(int block, const QByteArray& data);
    // The checks of write() alone, so that a change spread over several blocks can be checked
    // whole before any block changes.
    BlockOutcome writable(int block) const;

    // NTAG and Ultralight EV1: checks the password; on a match the protected pages open until
    // the tag is deselected and the tag's password acknowledge is returned. Failed attempts
    // count against the tag's limit.
    std::optional<QByteArray> verifyPassword(const QByteArray& password);

    // Mifare Classic: the block lies in the authenticated sector.
    BlockOutcome mifareSession(int block) const;
    // Mifare Classic: a data block of the authenticated sector whose access conditions give the
    // authenticated key this right.
    BlockOutcome mifareData(int block, MfcDataRight right) const;

private:
    BlockOutcome readMifare(int block, QByteArray& data);
    BlockOutcome mifareWritable(int block) const;
    BlockOutcome readUltralight(int block, QByteArray& data);
    BlockOutcome ultralightWritable(int page) const;
    BlockOutcome range(int block) const;
    bool passwordProtected(int page) const;
    void countFirstRead();
    void applyMirror(int page, QByteArray& data) const;
    // The pages locked by AT+NLK, shown in the static and dynamic lock bytes read.
    void showLocks(int page, QByteArray& data) const;

    HfReaderState& m_state;
    HfTag& m_tag;
};

}  // namespace tagbench::sim
