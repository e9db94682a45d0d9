/*
 * Decodes a raw ISO 15693 request frame, finds the tag it is meant for and carries the command out
 * on that tag's state. answer checks the flags, settles on a tag, cuts off the parameters and
 * hands them to a helper for the command. Problems met before the command is looked at come back
 * as a failure text, while errors of the tag itself come back as a two-byte frame. Locks made here
 * stay in the tag and decide how later requests are answered.
 */
#include "hf_iso15_request.h"

#include <algorithm>

#include "hf_block_access.h"

namespace tagbench::sim {

namespace {

constexpr quint8 kInventoryFlag = 0x04;
constexpr quint8 kAddressFlag = 0x20;
constexpr quint8 kOptionFlag = 0x40;
constexpr int kUidBytes = 8;

enum Command : quint8 {
    ReadSingle = 0x20,
    WriteSingle = 0x21,
    LockBlock = 0x22,
    ReadMultiple = 0x23,
    WriteAfi = 0x27,
    LockAfi = 0x28,
    WriteDsfid = 0x29,
    LockDsfid = 0x2A,
    SystemInformation = 0x2B,
};

enum ErrorCode : quint8 {
    NotSupported = 0x01,
    NotRecognised = 0x02,
    BlockUnavailable = 0x10,
    AlreadyLocked = 0x11,
    Locked = 0x12,
};

// Flags byte with the error bit clear: the whole answer to a write or lock, and the first byte of
// a read. It is built by count because a "\0" literal would give an empty array.
const QByteArray kOk(1, '\0');

RawAnswer error(ErrorCode code) {
    return RawAnswer::of(QByteArray(1, '\x01') + char(code));
}

// Turns a refusal from HfBlockAccess into the tag's error frame: a locked block gives 01 12, and a
// kind without a case of its own gives 01 01.
RawAnswer errorOf(const BlockDenial& denial) {
    switch (denial.kind) {
        case BlockDenial::Kind::OutOfRange:
            return error(BlockUnavailable);
        case BlockDenial::Kind::Locked:
            return error(Locked);
        default:
            return error(NotSupported);
    }
}

QByteArray reversed(QByteArray bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Writes a byte that can be locked for good (AFI, DSFID).
RawAnswer writeLockable(quint8& value, bool locked, quint8 newValue) {
    if (locked) {
        return error(Locked);
    }
    value = newValue;
    return RawAnswer::of(kOk);
}

// Nothing here clears the flag again, and a second attempt gets 01 11 rather than a silent
// success.
RawAnswer lockLockable(bool& locked) {
    if (locked) {
        return error(AlreadyLocked);
    }
    locked = true;
    return RawAnswer::of(kOk);
}

}  // namespace

RawAnswer HfIso15Request::answer(const QByteArray& frame) {
    if (frame.size() < 2) {
        return RawAnswer::failed("INVALID REQUEST");
    }
    const quint8 flags = static_cast<quint8>(frame[0]);
    const quint8 command = static_cast<quint8>(frame[1]);
    // This test has to come before the address flag: in an inventory request the standard gives
    // bit 0x20 another meaning, so no UID may be read from it.
    if ((flags & kInventoryFlag) != 0) {
        return RawAnswer::failed("INVENTORY REQUESTS NOT SUPPORTED");
    }

    HfTag* tag = nullptr;
    qsizetype start = 2;
    if ((flags & kAddressFlag) != 0) {
        if (frame.size() < 2 + kUidBytes) {
            return RawAnswer::failed("INVALID REQUEST");
        }
        // The population is searched by lowercase hex, most significant byte first: 08 07 06 05 04
        // 03 02 E0 on the wire becomes e002030405060708.
        const QByteArray uid = reversed(frame.mid(2, kUidBytes)).toHex();
        const int index = m_state.population.indexOf(uid);
        if (index < 0) {
            return RawAnswer::failed("NO TAG RESPONSE");
        }
        tag = &m_state.population.tags()[index];
        start += kUidBytes;
    } else {
        if (!m_state.selected) {
            return RawAnswer::failed("NO TAG SELECTED");
        }
        tag = &m_state.population.tags()[*m_state.selected];
    }
    // Applies to both ways of choosing a tag: one of another standard, or one that cannot be
    // reached, stays silent instead of sending an error frame.
    if (tag->kind->standard != HfStandard::Iso15693 || !m_state.reachable(*tag)) {
        return RawAnswer::failed("NO TAG RESPONSE");
    }

    // Parameters begin at byte 2, or at byte 10 when a UID was sent.
    const QByteArray parameters = frame.mid(start);
    const auto fixedLength = [&](int length) { return parameters.size() == length; };
    // Does no bounds check, so each case below tests the length with fixedLength before it calls
    // this.
    const auto byteAt = [&](int i) { return static_cast<quint8>(parameters[i]); };
    switch (command) {
        case ReadSingle:
            if (!fixedLength(1)) {
                return error(NotRecognised);
            }
            return readBlocks(*tag, byteAt(0), 1, (flags & kOptionFlag) != 0);
        case ReadMultiple:
            if (!fixedLength(2)) {
                return error(NotRecognised);
            }
            // The second byte holds the number of blocks less one: 00 03 reads blocks 0 to 3. The
            // sum is an int, so FF gives 256 and does not wrap to 0.
            return readBlocks(*tag, byteAt(0), byteAt(1) + 1, (flags & kOptionFlag) != 0);
        case WriteSingle:
            return writeBlock(*tag, parameters);
        case LockBlock:
            if (!fixedLength(1)) {
                return error(NotRecognised);
            }
            return lockBlock(*tag, byteAt(0));
        case WriteAfi:
            if (!fixedLength(1)) {
                return error(NotRecognised);
            }
            return writeLockable(tag->afi, tag->afiLocked, byteAt(0));
        case LockAfi:
            if (!fixedLength(0)) {
                return error(NotRecognised);
            }
            return lockLockable(tag->afiLocked);
        case WriteDsfid:
            if (!fixedLength(1)) {
                return error(NotRecognised);
            }
            return writeLockable(tag->dsfid, tag->dsfidLocked, byteAt(0));
        case LockDsfid:
            if (!fixedLength(0)) {
                return error(NotRecognised);
            }
            return lockLockable(tag->dsfidLocked);
        case SystemInformation:
            if (!fixedLength(0)) {
                return error(NotRecognised);
            }
            return systemInformation(*tag);
        default:
            return error(NotSupported);
    }
}

// One denied block turns the whole answer into an error, and the data gathered so far is dropped.
// With status, a byte of 01 or 00 goes before each block, so two 4-byte blocks give 1 + 2 * 5 = 11
// bytes.
RawAnswer HfIso15Request::readBlocks(HfTag& tag, int first, int count, bool withStatus) {
    HfBlockAccess access(m_state, tag);
    QByteArray response = kOk;
    for (int block = first; block < first + count; ++block) {
        QByteArray data;
        if (const auto denied = access.read(block, data)) {
            return errorOf(*denied);
        }
        if (withStatus) {
            response.append(tag.lockedBlocks.contains(block) ? '\x01' : '\0');
        }
        response.append(data);
    }
    return RawAnswer::of(response);
}

RawAnswer HfIso15Request::writeBlock(HfTag& tag, const QByteArray& parameters) {
    // The length depends on the tag's block size, so it is checked here and not in answer: 4-byte
    // blocks need 5 bytes of parameters.
    if (parameters.size() != 1 + tag.kind->blockSize) {
        return error(NotRecognised);
    }
    const int block = static_cast<quint8>(parameters[0]);
    if (const auto denied = HfBlockAccess(m_state, tag).write(block, parameters.mid(1))) {
        return errorOf(*denied);
    }
    return RawAnswer::of(kOk);
}

RawAnswer HfIso15Request::lockBlock(HfTag& tag, int block) {
    if (!tag.hasBlock(block)) {
        return error(BlockUnavailable);
    }
    if (tag.lockedBlocks.contains(block)) {
        return error(AlreadyLocked);
    }
    tag.lockedBlocks.insert(block);
    return RawAnswer::of(kOk);
}

RawAnswer HfIso15Request::systemInformation(const HfTag& tag) const {
    // Information flags 0F: DSFID, AFI, memory size and IC reference follow the UID.
    QByteArray response = kOk + '\x0F' + reversed(tag.uid);
    response.append(char(tag.dsfid)).append(char(tag.afi));
    // Both sizes are sent less one: 28 blocks of 4 bytes become 1B 03.
    response.append(char(tag.kind->blockCount - 1)).append(char(tag.kind->blockSize - 1));
    response.append('\x01');
    return RawAnswer::of(response);
}

}  // namespace tagbench::sim
