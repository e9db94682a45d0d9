#include "services/tag_operations/memory/hf_memory_session.h"

#include "reader/reader_exceptions.h"
#include "rfid/hex_string.h"
#include "services/console/secret_reads.h"

namespace tagbench::services {

namespace {

// Far beyond every tag: the reader answers with the tag's block range.
constexpr int kProbeBlock = 65535;
// ISO 15693 allows 256 blocks of up to 32 bytes; Mifare Classic 4K has 256 blocks.
constexpr int kMaxBlocks = 256;
constexpr int kMaxBlockSize = 32;
constexpr int kMfcBlockSize = 16;
constexpr int kPageSize = 4;

}  // namespace

TagNotices memoryNotices(const QString& withoutReader, const QString& failure,
                         const QString& success) {
    TagNotices notices;
    notices.withoutReader = withoutReader;
    notices.failure = failure;
    notices.success = success;
    return notices;
}

QString memoryFailure(const TagNotices& notices, const std::exception_ptr& error,
                      const QString& uid) {
    const QString plain = notices.failure + uid;
    try {
        std::rethrow_exception(error);
    } catch (const rfid::TagbenchError& e) {
        return plain + QStringLiteral(": ") + e.message();
    } catch (...) {
    }
    return plain;
}

QCoro::Task<HfMemoryLayout> HfMemorySession::discover() {
    int count = 0;
    try {
        co_await m_reader.read(kProbeBlock);
    } catch (const reader::ReaderRangeException& e) {
        count = e.rangeError().end.value_or(-1) + 1;
    } catch (...) {
        count = 0;
    }
    if (count <= 0) {
        count = hfKnownBlockCount(m_type);
    }
    if (count <= 0 || count > kMaxBlocks) {
        throw HfMemoryError(
            QStringLiteral("The reader gives no block range of 1 to %1 blocks for tag %2")
                .arg(kMaxBlocks)
                .arg(m_uid));
    }
    HfMemoryLayout layout = hfMemoryLayout(m_type, count, kPageSize);
    if (layout.family == HfMemoryLayout::Family::mifareClassic) {
        layout.blockSize = kMfcBlockSize;
    } else if (layout.family == HfMemoryLayout::Family::iso15) {
        // The block size of ISO 15693 tags varies: the first block tells.
        const QString first = co_await m_reader.read(0);
        const qsizetype size = first.size() / 2;
        if (size < 1 || size > kMaxBlockSize) {
            throw HfMemoryError(
                QStringLiteral("Block 0 of tag %1 holds %2 bytes (1 to %3 expected)")
                    .arg(m_uid)
                    .arg(size)
                    .arg(kMaxBlockSize));
        }
        layout.blockSize = int(size);
    }
    co_return layout;
}

QCoro::Task<QByteArray> HfMemorySession::read(int block, int blockSize) {
    const QString text = co_await m_reader.read(block);
    const std::optional<QByteArray> bytes = rfid::tryHexStringToBytes(text);
    // Readers of NTAG pages may answer four pages at once: the first block counts.
    if (!bytes || bytes->size() < blockSize || text.size() % 2 != 0) {
        throw HfMemoryError(QStringLiteral("Block %1 read as \"%2\", not %3 bytes")
                                .arg(block)
                                .arg(text.left(80))
                                .arg(blockSize));
    }
    co_return bytes->left(blockSize);
}

QCoro::Task<std::optional<QByteArray>> HfMemorySession::tryRead(int block, int blockSize) {
    try {
        QByteArray bytes = co_await read(block, blockSize);
        co_return bytes;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<void> HfMemorySession::write(int block, QByteArray data) {
    co_await m_reader.write(block, rfid::toHexString(data), std::nullopt);
}

QCoro::Task<bool> HfMemorySession::tryWrite(int block, QByteArray data) {
    try {
        co_await write(block, std::move(data));
        co_return true;
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<bool> HfMemorySession::authenticate(int block, QString key, rfid::MfcKeyType type) {
    try {
        co_await m_reader.authMfc(block, key, type);
        co_return true;
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> HfMemorySession::findKey(int block, rfid::MfcKeyType type,
                                                             MfcKeyDictionary& keys) {
    const QList<QString> candidates = keys.keys();
    for (const QString& key : candidates) {
        const bool opened = co_await authenticate(block, key, type);
        if (opened) {
            keys.prefer(key);
            co_return key;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<HfDump> HfMemorySession::dump(HfMemoryLayout layout, MfcKeyDictionary& keys,
                                          Progress progress) {
    // A Wi-Fi key in an NDEF message on the tag never reaches the trace in the clear.
    const SecretReads secrets;
    HfDump dump;
    dump.uid = m_uid;
    dump.tagType = rfid::protocolWord(m_type);
    dump.layout = layout;
    dump.memory = QByteArray(layout.bytes(), '\0');
    if (layout.family == HfMemoryLayout::Family::mifareClassic) {
        for (int sector = 0; sector < layout.sectorCount(); ++sector) {
            co_await dumpSector(dump, sector, keys);
            if (progress) {
                progress(layout.trailerOf(sector) + 1, layout.blockCount);
            }
        }
        co_return dump;
    }
    for (int block = 0; block < layout.blockCount; ++block) {
        const std::optional<QByteArray> bytes = co_await tryRead(block, layout.blockSize);
        if (bytes) {
            dump.memory.replace(qsizetype(block) * layout.blockSize, layout.blockSize, *bytes);
        } else {
            dump.unreadable.append(block);
        }
        if (progress) {
            progress(block + 1, layout.blockCount);
        }
    }
    co_return dump;
}

QCoro::Task<void> HfMemorySession::dumpSector(HfDump& dump, int sector, MfcKeyDictionary& keys) {
    const HfMemoryLayout& layout = dump.layout;
    const int trailer = layout.trailerOf(sector);
    MfcSectorDump found;
    found.keyA = co_await findKey(trailer, rfid::MfcKeyType::A, keys);
    found.keyB = co_await findKey(trailer, rfid::MfcKeyType::B, keys);
    QList<int> pending;
    for (int block = layout.firstBlock(sector); block <= trailer; ++block) {
        pending.append(block);
    }
    // Whatever key A may not read, key B may.
    const std::pair<rfid::MfcKeyType, std::optional<QString>> sessions[] = {
        {rfid::MfcKeyType::A, found.keyA}, {rfid::MfcKeyType::B, found.keyB}};
    for (const auto& [type, key] : sessions) {
        if (!key || pending.isEmpty()) {
            continue;
        }
        const bool opened = co_await authenticate(trailer, *key, type);
        if (!opened) {
            continue;
        }
        const QList<int> blocks = pending;
        for (const int block : blocks) {
            const std::optional<QByteArray> bytes = co_await tryRead(block, layout.blockSize);
            if (bytes) {
                dump.memory.replace(qsizetype(block) * layout.blockSize, layout.blockSize, *bytes);
                pending.removeOne(block);
            }
        }
    }
    dump.unreadable.append(pending);
    if (!pending.contains(trailer)) {
        // Key A never reads back, key B not always: the image carries the keys found.
        const qsizetype at = qsizetype(trailer) * layout.blockSize;
        if (found.keyA) {
            dump.memory.replace(at, 6, rfid::hexStringToBytes(*found.keyA));
        }
        if (found.keyB) {
            dump.memory.replace(at + 10, 6, rfid::hexStringToBytes(*found.keyB));
        }
        found.access = mfcAccessGroups(dump.block(trailer));
    }
    dump.sectors.append(found);
}

}  // namespace tagbench::services
