#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "reader/hf_reader.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/ndef/ndef_capability.h"
#include "rfid/ndef/ndef_message.h"
#include "services/tag_operations/memory/hf_dump.h"
#include "services/tag_operations/memory/hf_memory_session.h"
#include "services/tag_operations/memory/mfc_key_dictionary.h"
#include "services/tag_operations/tag_operation_context.h"
#include "services/tag_operations/tag_operation_runner.h"

namespace tagbench::services {

// Whole-memory work on the selected HF tag: NDEF messages on Type 2 (NTAG, Ultralight) and
// Type 5 (ISO 15693) tags, dumps, restores and comparisons. Like the other tag operations each
// method tells the operator the outcome and never throws; nothing comes back on failure.
class HfTagMemory {
public:
    explicit HfTagMemory(TagOperationContext context);

    // Blocks done and blocks in all, after every block of a long run.
    using Progress = std::function<void(int done, int total)>;
    // Asks the operator; true to go on.
    using Confirm = std::function<QCoro::Task<bool>(QString question)>;

    struct NdefContent {
        rfid::NdefCapability capability;
        // False when the data area holds no NDEF TLV at all.
        bool hasMessage = false;
        QList<rfid::NdefRecord> records;
    };
    QCoro::Task<std::optional<NdefContent>> readNdef();
    // Writes the message after checking it against the capacity the capability container
    // gives. `secret` (a Wi-Fi key) is masked in the trace of the writes that carry it.
    QCoro::Task<bool> writeNdef(QList<rfid::NdefRecord> records, QByteArray secret = {});
    // Marks the capability container read-only and locks the data area for good.
    QCoro::Task<bool> makeNdefReadOnly();

    // Mifare Classic tries keys A and B of every sector from the dictionary.
    QCoro::Task<std::optional<HfDump>> dump(MfcKeyDictionary keys, Progress progress = {});

    struct RestoreOptions {
        // Also sector trailers, configuration and lock pages, after validating them.
        bool trailers = false;
        // Asked before trailers or lock bits that cannot be undone; without it they are refused.
        Confirm confirmPermanent;
        MfcKeyDictionary keys;
        Progress progress;
    };
    struct RestoreReport {
        int written = 0;
        QList<int> failed;
    };
    // Writes the image back; the UID and manufacturer blocks never, and what does not read back
    // (NTAG password and acknowledge) never.
    QCoro::Task<std::optional<RestoreReport>> restore(QByteArray image, RestoreOptions options);

    struct Comparison {
        QList<BlockDifference> differences;
        // Blocks of the tag that could not be read (they compare as zeros).
        QList<int> unreadable;
    };
    // The image against the tag, block by block; the image's trailers lend their keys.
    QCoro::Task<std::optional<Comparison>> compareWithTag(QByteArray image, MfcKeyDictionary keys,
                                                          Progress progress = {});

private:
    using Runner = TagOperationRunner<reader::HfReader, rfid::HfInventoryResult>;
    // The work of one operation on the session opened for the selected tag. Hand attempt() a
    // named Call, never a lambda written into the call (g++ 12 destroys it twice).
    template <typename T>
    using Call =
        std::function<QCoro::Task<T>(const Runner::Target& target, HfMemorySession& session)>;

    // Finds the selected tag, opens a session on it and runs the call. A failure is told with
    // the notices' failure text and yields nothing; success is the call's to tell.
    template <typename T>
    QCoro::Task<std::optional<T>> attempt(TagNotices notices, Call<T> call) {
        const std::optional<Runner::Target> target = m_runner.target(notices.withoutReader);
        if (!target) {
            co_return std::nullopt;
        }
        std::exception_ptr error;
        try {
            HfMemorySession session(*target->reader, target->tag, target->row->tag.tagType);
            T result = co_await call(*target, session);
            co_return result;
        } catch (...) {
            error = std::current_exception();
        }
        m_runner.fail(memoryFailure(notices, error, target->tag), error);
        co_return std::nullopt;
    }

    static QCoro::Task<NdefContent> readNdefOn(const Runner::Target& target,
                                               HfMemorySession& session);
    QCoro::Task<bool> writeNdefOn(QList<rfid::NdefRecord> records, QByteArray secret,
                                  TagNotices notices, const Runner::Target& target,
                                  HfMemorySession& session);
    QCoro::Task<bool> makeNdefReadOnlyOn(TagNotices notices, const Runner::Target& target,
                                         HfMemorySession& session);
    QCoro::Task<HfDump> dumpOn(MfcKeyDictionary keys, Progress progress,
                               const Runner::Target& target, HfMemorySession& session);
    QCoro::Task<RestoreReport> restoreOn(QByteArray image, RestoreOptions options,
                                         const Runner::Target& target, HfMemorySession& session);
    static QCoro::Task<Comparison> compareOn(QByteArray image, MfcKeyDictionary keys,
                                             Progress progress, const Runner::Target& target,
                                             HfMemorySession& session);

    Runner m_runner;
};

}  // namespace tagbench::services
