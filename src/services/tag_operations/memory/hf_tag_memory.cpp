// NDEF messages on Type 2 and Type 5 tags.

#include "services/tag_operations/memory/hf_tag_memory.h"

#include "rfid/hex_string.h"
#include "rfid/ndef/ndef_error.h"
#include "rfid/ndef/ndef_tlv.h"
#include "services/console/secret_reads.h"
#include "services/console/secret_writes.h"
#include "services/tag_operations/memory/hf_memory_session.h"

namespace tagbench::services {

namespace {

constexpr int kType2CcPage = 3;
constexpr int kPageSize = 4;

struct NdefArea {
    rfid::NdefCapability capability;
    HfMemoryLayout layout;
    QByteArray bytes;  // the data area as far as it was read
    rfid::NdefTlvArea tlvs;
};

// The capability container and the TLVs of the data area, read block by block only as far as
// the first NDEF TLV or the terminator reaches.
QCoro::Task<NdefArea> readArea(HfMemorySession& session) {
    // A Wi-Fi key in the message never reaches the trace in the clear.
    const SecretReads secrets;
    NdefArea area;
    area.layout = co_await session.discover();
    const int blockSize = area.layout.blockSize;
    switch (area.layout.family) {
        case HfMemoryLayout::Family::ultralight: {
            const QByteArray cc = co_await session.read(kType2CcPage, kPageSize);
            area.capability = rfid::parseType2Capability(cc);
            break;
        }
        case HfMemoryLayout::Family::iso15: {
            QByteArray first = co_await session.read(0, blockSize);
            if (first.size() < 8 && first.size() > 2 && first[2] == 0) {
                const QByteArray second = co_await session.read(1, blockSize);
                first += second;
            }
            area.capability = rfid::parseType5Capability(first);
            break;
        }
        case HfMemoryLayout::Family::mifareClassic:
            throw HfMemoryError(
                QStringLiteral("NDEF on Mifare Classic is not supported; use a dump instead"));
    }
    if (!area.capability.readable) {
        throw HfMemoryError(QStringLiteral("The capability container forbids reading"));
    }
    const int start = area.capability.areaStart;
    const int end = qMin(start + area.capability.areaBytes, area.layout.bytes());
    for (int block = start / blockSize; block * blockSize < end; ++block) {
        const QByteArray bytes = co_await session.read(block, blockSize);
        const int skip = qMax(0, start - block * blockSize);
        area.bytes += bytes.mid(skip);
        area.bytes.truncate(end - start);
        bool complete = false;
        try {
            area.tlvs = rfid::parseNdefTlvs(area.bytes);
            complete = area.tlvs.message.has_value() || area.tlvs.terminated;
        } catch (const rfid::NdefError&) {
            // A TLV cut by the end of what was read so far: read on.
            complete = false;
        }
        if (complete) {
            co_return area;
        }
    }
    area.tlvs = rfid::parseNdefTlvs(area.bytes);
    co_return area;
}

void checkReserved(const NdefArea& area, int bytes) {
    const int start = area.capability.areaStart;
    for (const rfid::NdefReservedArea& reserved : area.tlvs.reserved) {
        if (reserved.start < start + bytes && reserved.start + reserved.bytes > start) {
            throw HfMemoryError(
                QStringLiteral("The tag reserves bytes %1 to %2 inside the NDEF area; a message "
                               "of %3 bytes would cover them")
                    .arg(reserved.start)
                    .arg(reserved.start + reserved.bytes - 1)
                    .arg(bytes));
        }
    }
}

// The tag's answer to LOCK BLOCK: flags 00, or an error flag and its code. A block locked
// before (code 11) is what was asked for, so that a run cut short can be repeated.
void checkLockAnswer(int block, const QString& answer) {
    constexpr int kErrorFlag = 0x01;
    constexpr int kAlreadyLocked = 0x11;
    bool ok = false;
    const int flags = answer.left(2).toInt(&ok, 16);
    if (ok && (flags & kErrorFlag) == 0) {
        return;
    }
    const int code = answer.mid(2, 2).toInt(&ok, 16);
    if (ok && (flags & kErrorFlag) != 0 && code == kAlreadyLocked) {
        return;
    }
    throw HfMemoryError(QStringLiteral("The tag refused to lock block %1 (answer %2)")
                            .arg(block)
                            .arg(answer.isEmpty() ? QStringLiteral("empty") : answer.left(16)));
}

}  // namespace

HfTagMemory::HfTagMemory(TagOperationContext context)
    : m_runner(std::move(context), QStringLiteral("No HF tag selected")) {}

QCoro::Task<std::optional<HfTagMemory::NdefContent>> HfTagMemory::readNdef() {
    const TagNotices notices = memoryNotices(QStringLiteral("Failed to read NDEF"),
                                             QStringLiteral("Failed to read NDEF from tag "));
    const Call<NdefContent> call = &HfTagMemory::readNdefOn;
    co_return co_await attempt<NdefContent>(notices, call);
}

QCoro::Task<HfTagMemory::NdefContent> HfTagMemory::readNdefOn(const Runner::Target& /*target*/,
                                                              HfMemorySession& session) {
    const NdefArea area = co_await readArea(session);
    NdefContent content;
    content.capability = area.capability;
    content.hasMessage = area.tlvs.message.has_value();
    if (area.tlvs.message) {
        content.records = rfid::decodeNdefMessage(*area.tlvs.message);
    }
    co_return content;
}

QCoro::Task<bool> HfTagMemory::writeNdef(QList<rfid::NdefRecord> records, QByteArray secret) {
    const TagNotices notices = memoryNotices(QStringLiteral("Failed to write NDEF"),
                                             QStringLiteral("Failed to write NDEF to tag "),
                                             QStringLiteral("Successfully wrote NDEF to tag "));
    const Call<bool> call = std::bind_front(&HfTagMemory::writeNdefOn, this, std::move(records),
                                            std::move(secret), notices);
    const std::optional<bool> written = co_await attempt<bool>(notices, call);
    co_return written.has_value();
}

QCoro::Task<bool> HfTagMemory::writeNdefOn(QList<rfid::NdefRecord> records, QByteArray secret,
                                           TagNotices notices, const Runner::Target& target,
                                           HfMemorySession& session) {
    const QByteArray message = rfid::encodeNdefMessage(records);
    const NdefArea area = co_await readArea(session);
    if (!area.capability.writable) {
        throw HfMemoryError(QStringLiteral("The tag is read-only"));
    }
    const QByteArray tlvs =
        rfid::buildNdefTlvs(area.tlvs.controlTlvs, message, area.capability.areaBytes);
    checkReserved(area, int(tlvs.size()));
    // The bytes from the start of the first block written: a Type 5 container may share
    // that block with the data area.
    const int blockSize = area.layout.blockSize;
    const int start = area.capability.areaStart;
    const int firstBlock = start / blockSize;
    QByteArray region = area.capability.bytes.right(start - firstBlock * blockSize) + tlvs;
    if (area.capability.kind == rfid::NdefCapability::Kind::type2) {
        region = tlvs;
    }
    const qsizetype offset = region.size() - tlvs.size();
    region.append(QByteArray((blockSize - region.size() % blockSize) % blockSize, '\0'));
    SecretWrites secrets;
    const qsizetype secretAt = secret.isEmpty() ? -1 : region.indexOf(secret, offset);
    for (qsizetype at = 0; at < region.size(); at += blockSize) {
        const QByteArray data = region.mid(at, blockSize);
        const int block = firstBlock + int(at / blockSize);
        if (secretAt >= 0) {
            const qsizetype from = (secretAt - at) * 2;
            const qsizetype to = (secretAt + secret.size() - at) * 2;
            if (to > 0 && from < blockSize * 2) {
                secrets.hold(block, rfid::toHexString(data), from, to);
            }
        }
        co_await session.write(block, data);
    }
    m_runner.succeed(notices.successFor(target.tag));
    co_return true;
}

QCoro::Task<bool> HfTagMemory::makeNdefReadOnly() {
    const TagNotices notices =
        memoryNotices(QStringLiteral("Failed to make NDEF read-only"),
                      QStringLiteral("Failed to make NDEF read-only on tag "),
                      QStringLiteral("Successfully made NDEF read-only on tag "));
    const Call<bool> call = std::bind_front(&HfTagMemory::makeNdefReadOnlyOn, this, notices);
    const std::optional<bool> done = co_await attempt<bool>(notices, call);
    co_return done.has_value();
}

QCoro::Task<bool> HfTagMemory::makeNdefReadOnlyOn(TagNotices notices, const Runner::Target& target,
                                                  HfMemorySession& session) {
    const NdefArea area = co_await readArea(session);
    const QByteArray cc = rfid::readOnlyCapability(area.capability);
    const int blockSize = area.layout.blockSize;
    const int start = area.capability.areaStart;
    const int end = qMin(start + area.capability.areaBytes, area.layout.bytes());
    // A container that says read-only already may be locked too: the locks are done again,
    // so that a run cut short can be repeated.
    const bool markCc = area.capability.writable;
    if (area.capability.kind == rfid::NdefCapability::Kind::type2) {
        if (markCc) {
            co_await session.write(kType2CcPage, cc);
        }
        for (int page = kType2CcPage; page * kPageSize < end; ++page) {
            co_await target.reader->lockNtagPagePermanently(page);
        }
    } else {
        if (markCc) {
            QByteArray first = co_await session.read(0, blockSize);
            first.replace(0, qMin<qsizetype>(cc.size(), blockSize), cc.left(blockSize));
            co_await session.write(0, first);
        }
        // LOCK BLOCK of ISO 15693 for every block of the container and the data area.
        for (int block = 0; block * blockSize < end; ++block) {
            const QString request = QStringLiteral("0222%1").arg(block, 2, 16, QLatin1Char('0'));
            const QString answer = co_await target.reader->writeAlike(request);
            checkLockAnswer(block, answer);
        }
    }
    m_runner.succeed(notices.successFor(target.tag));
    co_return true;
}

}  // namespace tagbench::services
