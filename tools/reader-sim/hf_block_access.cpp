#include "hf_block_access.h"

#include "hf_ntag_config.h"

namespace tagbench::sim {

namespace {

using Kind = BlockDenial::Kind;

constexpr quint32 kCounterMax = 0xFFFFFF;
constexpr int kFirstUserPage = 4;
constexpr int kPageSize = 4;
// The lock bytes of Ultralight and NTAG: static ones in page 2 for pages 3 (the capability
// container) to 15; dynamic ones on NTAG for the pages after, where tags with more than 48
// user pages lock sixteen pages a bit.
constexpr int kStaticLockPage = 2;
constexpr int kContainerPage = 3;
constexpr int kLastStaticLockPage = 15;
constexpr int kLargeNtagUserPages = 48;
constexpr int kMfcKeyBytes = 6;

BlockDenial deny(Kind kind, const QByteArray& reason) {
    return BlockDenial{kind, reason};
}

}  // namespace

// A kind without memory is refused before the block number is looked at, so it reports "NOT
// SUPPORTED BY" for any number.
BlockOutcome HfBlockAccess::range(int block) const {
    if (m_tag.kind->memory == HfMemory::None) {
        return deny(Kind::NotSupported, "NOT SUPPORTED BY " + m_tag.kind->typeWord);
    }
    if (!m_tag.hasBlock(block)) {
        return deny(Kind::OutOfRange, m_tag.illegalBlock(block));
    }
    return std::nullopt;
}

BlockOutcome HfBlockAccess::read(int block, QByteArray& data) {
    if (auto denied = range(block)) {
        return denied;
    }
    switch (m_tag.kind->memory) {
        case HfMemory::MifareClassic:
            return readMifare(block, data);
        case HfMemory::UltralightPages:
            return readUltralight(block, data);
        default:
            data = m_tag.block(block);
            return std::nullopt;
    }
}

// Changes nothing, so a caller may probe several blocks before it writes the first one.
BlockOutcome HfBlockAccess::writable(int block) const {
    if (auto denied = range(block)) {
        return denied;
    }
    switch (m_tag.kind->memory) {
        case HfMemory::MifareClassic:
            return mifareWritable(block);
        case HfMemory::UltralightPages:
            return ultralightWritable(block);
        default:
            if (m_tag.lockedBlocks.contains(block)) {
                return deny(Kind::Locked, "BLOCK LOCKED");
            }
            return std::nullopt;
    }
}

BlockOutcome HfBlockAccess::write(int block, const QByteArray& data) {
    // Access is checked before the length, so a locked block given data of the wrong size reports
    // the lock.
    if (auto denied = writable(block)) {
        return denied;
    }
    if (data.size() != m_tag.kind->blockSize) {
        return deny(Kind::NotPermitted, "INVALID DATA LENGTH");
    }
    QByteArray written = data;
    // The Ultralight capability container is one-time programmable: bits are set, never cleared.
    if (m_tag.kind->memory == HfMemory::UltralightPages && block == 3) {
        const QByteArray old = m_tag.block(block);
        for (int i = 0; i < kPageSize; ++i) {
            // With 0x12 stored, writing 0x01 gives 0x13, and writing 0x00 leaves 0x12.
            written[i] = static_cast<char>(old[i] | data[i]);
        }
    }
    m_tag.setBlock(block, written);
    return std::nullopt;
}

BlockOutcome HfBlockAccess::mifareSession(int block) const {
    if (auto denied = range(block)) {
        return denied;
    }
    const auto& session = m_state.mfcAuthentication;
    // A session covers one sector. A block in another sector is refused even though a key has been
    // authenticated.
    if (!session || session->sector != HfTag::sectorOf(block)) {
        return deny(Kind::NotPermitted, "NOT AUTHENTICATED");
    }
    return std::nullopt;
}

BlockOutcome HfBlockAccess::mifareData(int block, MfcDataRight right) const {
    if (auto denied = mifareSession(block)) {
        return denied;
    }
    if (block == 0 || HfTag::isTrailer(block)) {
        return deny(Kind::NotPermitted, "NOT A DATA BLOCK");
    }
    const MfcSector& sector = m_tag.sectors[HfTag::sectorOf(block)];
    if (!mfcDataRight(sector.access[HfTag::accessGroup(block)], right,
                      m_state.mfcAuthentication->key)) {
        return deny(Kind::NotPermitted, "ACCESS DENIED");
    }
    return std::nullopt;
}

BlockOutcome HfBlockAccess::readMifare(int block, QByteArray& data) {
    if (auto denied = mifareSession(block)) {
        return denied;
    }
    const MfcSector& sector = m_tag.sectors[HfTag::sectorOf(block)];
    const MfcKey key = m_state.mfcAuthentication->key;
    if (HfTag::isTrailer(block)) {
        // Key A never leaves the tag; key B and the access bytes only where the trailer's
        // conditions let the authenticated key read them.
        const int bits = sector.access[3];
        const bool accessReadable = mfcTrailerRight(bits, MfcTrailerRight::ReadAccessBits, key);
        const bool keyBReadable = mfcTrailerRight(bits, MfcTrailerRight::ReadKeyB, key);
        // The answer keeps its 16-byte layout whatever is hidden: 6 zero bytes for key A, 4 for
        // the access bytes and general purpose byte, 6 for key B. Parts the key may not read are
        // zeros, not an error.
        data = QByteArray(kMfcKeyBytes, '\0');
        data += accessReadable ? mfcAccessBytes(sector.access) + char(sector.generalPurposeByte)
                               : QByteArray(4, '\0');
        data += keyBReadable ? sector.keyB : QByteArray(kMfcKeyBytes, '\0');
        return std::nullopt;
    }
    // The manufacturer block reads with any key of its sector.
    if (block != 0) {
        // Block 0 has to skip this call, since mifareData refuses it as "NOT A DATA BLOCK".
        if (auto denied = mifareData(block, MfcDataRight::Read)) {
            return denied;
        }
    }
    data = m_tag.block(block);
    return std::nullopt;
}

BlockOutcome HfBlockAccess::mifareWritable(int block) const {
    if (auto denied = mifareSession(block)) {
        return denied;
    }
    // Block 0 and trailers are caught here to give them their own reasons; mifareData would refuse
    // both with the same general text.
    if (block == 0) {
        return deny(Kind::NotPermitted, "BLOCK READ ONLY");
    }
    // Trailers change through the key command only, which keeps the access bytes consistent: a
    // trailer with inconsistent access bytes blocks its sector for good.
    if (HfTag::isTrailer(block)) {
        return deny(Kind::NotPermitted, "SECTOR TRAILER");
    }
    return mifareData(block, MfcDataRight::Write);
}

// Compares the password with page cfg + 2 and returns the first two bytes of page cfg + 3 as
// acknowledge. An empty result covers a kind without configuration, a disabled password and a
// mismatch alike. A match resets the failure count; a mismatch also closes a session opened
// earlier.
std::optional<QByteArray> HfBlockAccess::verifyPassword(const QByteArray& password) {
    if (!m_tag.kind->hasConfiguration() || m_tag.passwordDisabled) {
        return std::nullopt;
    }
    const int cfg = m_tag.kind->configPage;
    if (password == m_tag.block(cfg + 2)) {
        m_state.passwordVerified = true;
        m_tag.failedPasswordAttempts = 0;
        return m_tag.block(cfg + 3).left(2);
    }
    m_state.passwordVerified = false;
    ++m_tag.failedPasswordAttempts;
    // A limit of n allows 2^n failed attempts; after that the password never opens the tag.
    const int limit = NtagConfig(m_tag).authLimit();
    // With a limit of 3, the eighth failure in a row disables the password, as 1 << 3 is 8. A
    // limit of 0 leaves attempts unlimited.
    if (limit > 0 && m_tag.failedPasswordAttempts >= (1 << limit)) {
        m_tag.passwordDisabled = true;
    }
    return std::nullopt;
}

bool HfBlockAccess::passwordProtected(int page) const {
    // Protection runs from auth0 to the end of memory: with auth0 at 16, page 15 is open and page
    // 16 needs the password.
    return m_tag.kind->hasConfiguration() && !m_state.passwordVerified &&
           page >= NtagConfig(m_tag).auth0();
}

void HfBlockAccess::countFirstRead() {
    // The NFC counter counts the first read after the tag was selected.
    if (!m_tag.kind->mirror || m_state.counterCounted || !NtagConfig(m_tag).counterEnabled()) {
        return;
    }
    // The flag is set even when the counter is already full, and the counter then stays at its
    // maximum instead of wrapping to 0.
    m_state.counterCounted = true;
    if (m_tag.nfcCounter < kCounterMax) {
        ++m_tag.nfcCounter;
    }
}

// Overlays the mirrored ASCII text on the bytes of one page as they are read. The stored page
// stays unchanged.
void HfBlockAccess::applyMirror(int page, QByteArray& data) const {
    if (!m_tag.kind->mirror) {
        return;
    }
    const NtagConfig config(m_tag);
    // A mirror page below the first user page also turns the mirror off, so the UID, lock and
    // capability pages read as stored.
    if (config.mirror() == NtagConfig::MirrorOff || config.mirrorPage() < kFirstUserPage) {
        return;
    }
    // A count of 26 becomes "00001A".
    const QByteArray counter =
        QByteArray::number(m_tag.nfcCounter, 16).toUpper().rightJustified(6, '0');
    QByteArray text;
    switch (config.mirror()) {
        case NtagConfig::MirrorUid:
            text = m_tag.uidHex;
            break;
        case NtagConfig::MirrorCounter:
            text = counter;
            break;
        // MirrorOff has already returned above, so this is the mode that shows UID and counter
        // together.
        default:
            text = m_tag.uidHex + 'x' + counter;
            break;
    }
    const int start = config.mirrorPage() * kPageSize + config.mirrorByte();
    const int pageStart = page * kPageSize;
    for (int i = 0; i < kPageSize; ++i) {
        // The position of this byte within the text. With the mirror at page 5, byte 2, the text
        // starts at byte 22; reading page 5 starts at byte 20, so its first two bytes get offsets
        // -2 and -1 and stay as stored, and the last two take characters 0 and 1.
        const int offset = pageStart + i - start;
        if (offset >= 0 && offset < text.size()) {
            data[i] = text[offset];
        }
    }
}

BlockOutcome HfBlockAccess::readUltralight(int page, QByteArray& data) {
    if (passwordProtected(page) && NtagConfig(m_tag).readProtected()) {
        return deny(Kind::NotPermitted, "NOT AUTHENTICATED");
    }
    countFirstRead();
    const int cfg = m_tag.kind->configPage;
    // Password and acknowledge never read back.
    if (m_tag.kind->hasConfiguration() && (page == cfg + 2 || page == cfg + 3)) {
        data = QByteArray(kPageSize, '\0');
        return std::nullopt;
    }
    data = m_tag.block(page);
    applyMirror(page, data);
    showLocks(page, data);
    return std::nullopt;
}

void HfBlockAccess::showLocks(int page, QByteArray& data) const {
    const int last = m_tag.kind->lastUserPage;
    // A lock bit shows once every page it stands for is locked.
    const auto locked = [&](int first, int count) {
        for (int p = first; p < first + count && p <= last; ++p) {
            if (!m_tag.lockedBlocks.contains(p)) {
                return false;
            }
        }
        return true;
    };
    quint16 bits = 0;
    if (page == kStaticLockPage) {
        // Bytes 2 and 3: bit 3 of byte 2 is the container's page 3, then one bit a page to 15.
        for (int p = kContainerPage; p <= qMin(last, kLastStaticLockPage); ++p) {
            bits |= locked(p, 1) ? quint16(1u << p) : 0;
        }
        data[2] = char(quint8(data[2]) | (bits & 0xFF));
        data[3] = char(quint8(data[3]) | (bits >> 8));
    } else if (m_tag.kind->mirror && page == m_tag.kind->dynamicLockPage()) {
        // Bytes 0 and 1, one bit a group of pages from page 16 on.
        const int group = last < kLargeNtagUserPages ? 2 : 16;
        for (int bit = 0; bit < 16 && kLastStaticLockPage + 1 + bit * group <= last; ++bit) {
            bits |= locked(kLastStaticLockPage + 1 + bit * group, group) ? quint16(1u << bit) : 0;
        }
        data[0] = char(quint8(data[0]) | (bits & 0xFF));
        data[1] = char(quint8(data[1]) | (bits >> 8));
    }
}

BlockOutcome HfBlockAccess::ultralightWritable(int page) const {
    const int cfg = m_tag.kind->configPage;
    // UID and lock bytes change through the lock commands only.
    if (page < 3 || (m_tag.kind->mirror && page == m_tag.kind->dynamicLockPage())) {
        return deny(Kind::NotPermitted, "BLOCK READ ONLY");
    }
    if (m_tag.lockedBlocks.contains(page)) {
        return deny(Kind::Locked, "PAGE LOCKED");
    }
    // The configuration lock covers the first two configuration pages. The password and
    // acknowledge pages after them are not held by it.
    if (m_tag.kind->hasConfiguration() && (page == cfg || page == cfg + 1) &&
        NtagConfig(m_tag).locked()) {
        return deny(Kind::Locked, "CONFIGURATION LOCKED");
    }
    if (passwordProtected(page)) {
        return deny(Kind::NotPermitted, "NOT AUTHENTICATED");
    }
    return std::nullopt;
}

}  // namespace tagbench::sim
