#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "reader/hf_reader.h"
#include "rfid/mfc_key_type.h"
#include "rfid/tag_type.h"
#include "rfid/tagbench_error.h"
#include "services/tag_operations/memory/hf_dump.h"
#include "services/tag_operations/memory/mfc_key_dictionary.h"
#include "services/tag_operations/tag_notices.h"

namespace tagbench::services {

// A whole-memory operation that cannot go on; the text says why in one line.
class HfMemoryError : public rfid::TagbenchError {
public:
    using rfid::TagbenchError::TagbenchError;
};

// Notices of a memory operation: without an HF reader, on failure (followed by the UID and the
// reason), on success (followed by the UID).
TagNotices memoryNotices(const QString& withoutReader, const QString& failure,
                         const QString& success = {});
// The failure text followed by the UID and, for errors of ours, ": " and their message.
QString memoryFailure(const TagNotices& notices, const std::exception_ptr& error,
                      const QString& uid);

// Block access to one selected tag for the memory operations: the tag's layout, reads and
// writes of raw bytes, and Mifare Classic key searches.
class HfMemorySession {
public:
    using Progress = std::function<void(int done, int total)>;

    HfMemorySession(reader::HfReader& reader, QString uid, rfid::TagType type)
        : m_reader(reader), m_uid(std::move(uid)), m_type(type) {}

    // Asks the reader for the tag's block range (a read far beyond any tag) and the block size.
    QCoro::Task<HfMemoryLayout> discover();
    // The block's bytes; throws what the reader raised, or HfMemoryError for data that is not
    // a whole block of hex.
    QCoro::Task<QByteArray> read(int block, int blockSize);
    // Nothing instead of an exception.
    QCoro::Task<std::optional<QByteArray>> tryRead(int block, int blockSize);
    QCoro::Task<void> write(int block, QByteArray data);
    // False instead of an exception.
    QCoro::Task<bool> tryWrite(int block, QByteArray data);
    // The first key of the dictionary that authenticates the block with that key type; the key
    // found is tried first next time.
    QCoro::Task<std::optional<QString>> findKey(int block, rfid::MfcKeyType type,
                                                MfcKeyDictionary& keys);
    QCoro::Task<bool> authenticate(int block, QString key, rfid::MfcKeyType type);

    QCoro::Task<HfDump> dump(HfMemoryLayout layout, MfcKeyDictionary& keys, Progress progress);

    reader::HfReader& reader() { return m_reader; }

private:
    QCoro::Task<void> dumpSector(HfDump& dump, int sector, MfcKeyDictionary& keys);

    reader::HfReader& m_reader;
    QString m_uid;
    rfid::TagType m_type;
};

}  // namespace tagbench::services
