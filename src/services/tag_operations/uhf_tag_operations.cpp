#include "services/tag_operations/uhf_tag_operations.h"

#include <algorithm>
#include <functional>

#include "rfid/argument_error.h"
#include "rfid/enum_table.h"
#include "rfid/hex_string.h"
#include "services/commission/epc_programming.h"

namespace tagbench::services {

namespace {

const QString kNoUhfTag = QStringLiteral("No UHF tag selected");

// Reads and writes name the reader's own failure text; "no tag answered" has its own notice.
TagNotices memoryNotices(QString withoutReader, QString failure, QString success = {}) {
    TagNotices notices;
    notices.withoutReader = std::move(withoutReader);
    notices.success = std::move(success);
    notices.failure = std::move(failure);
    notices.noTags = QStringLiteral("Could not find tag ");
    notices.withReaderMessage = true;
    return notices;
}

// Lock, kill and password operations stay silent without a UHF reader.
TagNotices securityNotices(QString success, QString failure, QString noTags = {},
                           QString suffix = {}) {
    // withoutReader stays absent, which is what makes target() silent, and withReaderMessage stays
    // false, so the reader's own message is left out of the notice.
    TagNotices notices;
    notices.success = std::move(success);
    notices.failure = std::move(failure);
    notices.noTags = std::move(noTags);
    notices.suffix = std::move(suffix);
    return notices;
}

// One failed entry is enough to fail the whole operation. An empty list holds no failed entry and
// gives false.
bool anyFailed(const QList<rfid::UhfRwResult>& results) {
    return std::any_of(results.cbegin(), results.cend(),
                       [](const rfid::UhfRwResult& result) { return !result.ok; });
}

QString resultsText(const QList<rfid::UhfRwResult>& results) {
    QStringList texts;
    for (const rfid::UhfRwResult& result : results) {
        texts << result.toString();
    }
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The EPC text after `data` went to `startByte` of the EPC bank, two characters per byte. A
// write reaching past the end lengthens the EPC; one that starts past the end would leave bytes
// between of which nothing is known, so it gives nothing. Hex digits in capitals, as readers
// report EPCs: the next inventory must find the row under the same key.
std::optional<QString> epcAfterWrite(const QString& epc, int startByte, const QString& data) {
    // With the EPC "E2001122", data "abcd" at byte 1 gives position 2 and the result "E2ABCD22".
    // At byte 4 the position is 8, equal to the length, so the data is appended: "E2001122ABCD".
    // Byte 5 gives position 10, past the end, and yields nothing.
    const qsizetype position = qsizetype{2} * startByte;
    if (startByte < 0 || position > epc.size()) {
        return std::nullopt;
    }
    return epc.left(position) + data.toUpper() + epc.mid(position + data.size());
}

}  // namespace

UhfTagOperations::UhfTagOperations(TagOperationContext context)
    : m_runner(std::move(context), kNoUhfTag) {}

QCoro::Task<QStringList> UhfTagOperations::readUhfTag(rfid::Membank membank, int startByte,
                                                      int length) {
    const TagNotices notices = memoryNotices(QStringLiteral("Failed to read data"),
                                             QStringLiteral("Failed to read data from tag "));
    const std::optional<Runner::Target> target = m_runner.target(notices.withoutReader);
    if (!target) {
        co_return QStringList();
    }
    const QString word = rfid::protocolWord(membank);
    // The lambda copies word, startByte and length, and `call` itself stays in the coroutine's
    // frame while the read is awaited.
    const Runner::Call<QList<rfid::UhfRwResult>> call = [=](reader::UhfReader& reader,
                                                            const QString& epc) {
        return reader.read(word, startByte, length, epc);
    };
    const std::optional<QList<rfid::UhfRwResult>> results =
        co_await m_runner.attempt<QList<rfid::UhfRwResult>>(*target, notices, call);
    // attempt() has already reported the failure, so a second notice here would repeat it.
    if (!results) {
        co_return QStringList();
    }
    // The reader can return normally and still mark single tags as failed; attempt() sees no
    // exception then, so the entries are checked here.
    if (anyFailed(*results)) {
        // What the tags that answered sent is dropped too: a partial read is no read.
        const QString notice = notices.failure + target->tag;
        // The short notice and the longer text listing every result are passed separately, so the
        // details stay out of the notice.
        m_runner.fail(notice, notice + QStringLiteral(" - Results: ") + resultsText(*results));
        co_return QStringList();
    }
    QStringList data;
    for (const rfid::UhfRwResult& result : *results) {
        data << rfid::toHexString(result.data);
    }
    co_return data;
}

QCoro::Task<void> UhfTagOperations::writeUhfTagData(std::optional<rfid::Membank> membank,
                                                    int startByte, QString data) {
    const TagNotices notices = memoryNotices(QStringLiteral("Failed to write data"),
                                             QStringLiteral("Failed to write data to tag "),
                                             QStringLiteral("Successfully wrote data to tag "));
    const std::optional<Runner::Target> target = m_runner.target(notices.withoutReader);
    if (!target) {
        co_return;
    }
    const Runner::Call<QList<rfid::UhfRwResult>> call = [=](reader::UhfReader& reader,
                                                            const QString& epc) {
        // Thrown inside the call rather than before it, so that attempt() catches it and reports
        // it like any other failed write instead of letting it leave the coroutine.
        if (!membank) {
            throw rfid::ArgumentError(QStringLiteral("membank"),
                                      QStringLiteral("Must not be null"));
        }
        return reader.write(rfid::protocolWord(*membank), startByte, data, epc);
    };
    const std::optional<QList<rfid::UhfRwResult>> results =
        co_await m_runner.attempt<QList<rfid::UhfRwResult>>(*target, notices, call);
    if (!results) {
        co_return;
    }
    // This check has to come before succeed() and the EPC update: a write that failed on any tag
    // must not rename the row.
    if (anyFailed(*results)) {
        const QString notice = notices.failure + target->tag;
        m_runner.fail(notice, notice + QStringLiteral(" - Results: ") + resultsText(*results));
        co_return;
    }
    m_runner.succeed(notices.successFor(target->tag));
    // Dereferencing membank is valid here, because a missing bank made the call throw and the
    // method returned above.
    if (*membank == rfid::Membank::epc) {
        if (const auto epc = epcAfterWrite(target->row->tag.epc, startByte, data)) {
            // The row found at the start is renamed, not the current selection, since the operator
            // may have chosen another row while the write was running.
            m_runner.context().changeEpc(target->row, *epc);
        } else {
            // The write itself succeeded and was announced, so the operator gets no failure
            // notice; the log alone records that the row keeps its old key.
            m_runner.log(QStringLiteral("EPC of tag ") + target->tag +
                         QStringLiteral(" written beyond its end; the table keeps the old EPC"));
        }
    }
}

QCoro::Task<bool> UhfTagOperations::writeEpcVerified(QString epc, QString accessPassword,
                                                     bool lockEpc) {
    const std::optional<Runner::Target> target =
        m_runner.target(QStringLiteral("Failed to write the EPC"));
    if (!target) {
        co_return false;
    }
    const EpcProgram program{target->row->tag.epc, epc.toUpper(), accessPassword.toUpper(),
                             lockEpc};
    const std::function<qint64()> steadyClock;
    const EpcProgramOutcome outcome = co_await programEpc(target->reader, program, steadyClock);
    if (!outcome.problem.isEmpty()) {
        const QString notice = QStringLiteral("Failed to write the EPC to tag %1: %2")
                                   .arg(target->tag, outcome.problem);
        m_runner.fail(notice, notice);
        co_return false;
    }
    m_runner.succeed(QStringLiteral("Wrote and verified the EPC of tag ") + program.epc);
    m_runner.context().changeEpc(target->row, program.epc);
    co_return true;
}

QCoro::Task<void> UhfTagOperations::lockTagMemory(rfid::Membank membank, QString password) {
    const QString word = rfid::protocolWord(membank);
    // The call returns the reader's task without awaiting it; attempt(), reached through run(),
    // awaits it inside its try block, so errors from starting and from running the command are
    // both caught.
    const Runner::Call<void> call = [=](reader::UhfReader& reader, const QString& epc) {
        return reader.lockMembank(word, password, epc);
    };
    co_await m_runner.run<void>(securityNotices(QStringLiteral("Successfully locked tag "),
                                                QStringLiteral("Failed to lock tag "),
                                                QStringLiteral("Could not lock tag ")),
                                call);
}

QCoro::Task<void> UhfTagOperations::unlockTagMemory(rfid::Membank membank, QString password) {
    const QString word = rfid::protocolWord(membank);
    const Runner::Call<void> call = [=](reader::UhfReader& reader, const QString& epc) {
        return reader.unlockMembank(word, password, epc);
    };
    co_await m_runner.run<void>(securityNotices(QStringLiteral("Successfully unlocked tag "),
                                                QStringLiteral("Failed to unlock tag "),
                                                QStringLiteral("Could not unlock tag ")),
                                call);
}

QCoro::Task<void> UhfTagOperations::lockTagMemoryPermanently(rfid::Membank membank,
                                                             QString password) {
    const QString word = rfid::protocolWord(membank);
    const Runner::Call<void> call = [=](reader::UhfReader& reader, const QString& epc) {
        return reader.lockMembankPermanently(word, password, epc);
    };
    // The suffix follows the tag in all three texts, as in "Successfully locked tag E200
    // permanently" or "Could not lock tag E200 permanently" for a tag named E200.
    co_await m_runner.run<void>(
        securityNotices(QStringLiteral("Successfully locked tag "),
                        QStringLiteral("Failed to lock tag "),
                        QStringLiteral("Could not lock tag "), QStringLiteral(" permanently")),
        call);
}

QCoro::Task<void> UhfTagOperations::killTag(QString password) {
    const Runner::Call<void> call = [=](reader::UhfReader& reader, const QString& epc) {
        return reader.killTag(password, epc);
    };
    co_await m_runner.run<void>(securityNotices(QStringLiteral("Successfully killed tag "),
                                                QStringLiteral("Failed to kill tag "),
                                                QStringLiteral("Could not kill tag ")),
                                call);
}

QCoro::Task<void> UhfTagOperations::changeKillPassword(QString password, QString newPassword) {
    const Runner::Call<void> call = [=](reader::UhfReader& reader, const QString& epc) {
        // The kill password is addressed through the protocol word of the kill bank; `password`
        // authorises the change and `newPassword` is what gets written.
        return reader.setPassword(rfid::protocolWord(rfid::Membank::kill), password, newPassword,
                                  epc);
    };
    // No separate text is given for a tag that does not answer, so failureFor() falls back to
    // "Failed to write kill password on tag " and the EPC.
    co_await m_runner.run<void>(
        securityNotices(QStringLiteral("Successfully wrote kill password on tag "),
                        QStringLiteral("Failed to write kill password on tag ")),
        call);
}

QCoro::Task<void> UhfTagOperations::changeLockPassword(QString password, QString newPassword) {
    const Runner::Call<void> call = [=](reader::UhfReader& reader, const QString& epc) {
        // Differs from changeKillPassword() in the bank word and the notices; the order of the two
        // passwords must stay the same, since both are strings and a swap would compile.
        return reader.setPassword(rfid::protocolWord(rfid::Membank::lock), password, newPassword,
                                  epc);
    };
    co_await m_runner.run<void>(
        securityNotices(QStringLiteral("Successfully wrote lock password on tag "),
                        QStringLiteral("Failed to write lock password on tag ")),
        call);
}

}  // namespace tagbench::services
