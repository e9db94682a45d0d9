/*
 * Answers raw ISO 14443-A frames for the selected tag. The first byte picks the command, each
 * handler checks the frame length, and memory access goes through HfBlockAccess, so raw frames
 * obey the same locks and authentication as the block commands. Denial reasons are dropped here:
 * the client sees just "NAK". Failures before a tag is reached have their own texts.
 */
#include "hf_iso14_request.h"

#include "hf_block_access.h"
#include "hf_ntag_config.h"

namespace tagbench::sim {

namespace {

enum Command : quint8 {
    Read = 0x30,
    Write = 0xA2,
    GetVersion = 0x60,
    ReadCounter = 0x39,
    PasswordAuth = 0x1B,
};

// The NFC counter is counter 2 of READ_CNT.
constexpr quint8 kNfcCounter = 0x02;
constexpr int kPagesPerRead = 4;
constexpr char kAck = 0x0A;

RawAnswer nak() {
    return RawAnswer::failed("NAK");
}

}  // namespace

RawAnswer HfIso14Request::answer(const QByteArray& frame) {
    if (frame.isEmpty()) {
        return RawAnswer::failed("INVALID REQUEST");
    }
    if (!m_state.selected) {
        return RawAnswer::failed("NO TAG SELECTED");
    }
    // A reference into the population, so writes and failed password attempts stay with the tag.
    HfTag& tag = m_state.population.tags()[*m_state.selected];
    if (tag.kind->standard != HfStandard::Iso14443a) {
        return RawAnswer::failed("NO TAG RESPONSE");
    }

    const quint8 command = static_cast<quint8>(frame[0]);
    const bool ultralight = tag.kind->memory == HfMemory::UltralightPages;
    const bool readable = ultralight || tag.kind->memory == HfMemory::MifareClassic;
    // READ is handled before the Ultralight check because Mifare Classic shares it. A READ of the
    // wrong length ends as a NAK on both.
    if (command == Read && readable && frame.size() == 2) {
        return read(tag, static_cast<quint8>(frame[1]));
    }
    if (!ultralight) {
        return nak();
    }
    switch (command) {
        case Write:
            return write(tag, frame);
        case GetVersion:
            if (frame.size() != 1 || tag.kind->version.isEmpty()) {
                return nak();
            }
            return RawAnswer::of(QByteArray::fromHex(tag.kind->version));
        case ReadCounter:
            return readCounter(tag, frame);
        case PasswordAuth:
            return authenticate(tag, frame);
        default:
            return nak();
    }
}

RawAnswer HfIso14Request::read(HfTag& tag, int block) {
    // Only the first page must exist; the ones after it may wrap.
    if (!tag.hasBlock(block)) {
        return nak();
    }
    HfBlockAccess access(m_state, tag);
    // Ultralight READ returns four pages and wraps around at the end of the memory.
    const int count = tag.kind->memory == HfMemory::UltralightPages ? kPagesPerRead : 1;
    QByteArray response;
    for (int i = 0; i < count; ++i) {
        QByteArray data;
        // A filled outcome is a denial. One refused page fails the whole answer, and the pages
        // already collected are discarded.
        if (access.read((block + i) % tag.kind->blockCount, data)) {
            // On a tag with 45 pages, a READ at 43 returns pages 43, 44, 0 and 1.
            return nak();
        }
        response.append(data);
    }
    return RawAnswer::of(response);
}

RawAnswer HfIso14Request::write(HfTag& tag, const QByteArray& frame) {
    // Command byte, page number and one block of data: 6 bytes for a 4-byte page.
    if (frame.size() != 2 + tag.kind->blockSize) {
        return nak();
    }
    if (HfBlockAccess(m_state, tag).write(static_cast<quint8>(frame[1]), frame.mid(2))) {
        return nak();
    }
    return RawAnswer::of(QByteArray(1, kAck));
}

RawAnswer HfIso14Request::readCounter(const HfTag& tag, const QByteArray& frame) const {
    if (frame.size() != 2 || static_cast<quint8>(frame[1]) != kNfcCounter || !tag.kind->mirror) {
        return nak();
    }
    const NtagConfig config(tag);
    if (!config.counterEnabled() || (config.counterProtected() && !m_state.passwordVerified)) {
        return nak();
    }
    QByteArray counter(3, '\0');
    for (int i = 0; i < 3; ++i) {
        // The lowest byte goes first, so a count of 0x000102 is sent as 02 01 00.
        counter[i] = static_cast<char>((tag.nfcCounter >> (8 * i)) & 0xFF);
    }
    return RawAnswer::of(counter);
}

RawAnswer HfIso14Request::authenticate(HfTag& tag, const QByteArray& frame) {
    // One command byte and the four password bytes.
    if (frame.size() != 5) {
        return nak();
    }
    const auto acknowledge = HfBlockAccess(m_state, tag).verifyPassword(frame.mid(1));
    return acknowledge ? RawAnswer::of(*acknowledge) : nak();
}

}  // namespace tagbench::sim
