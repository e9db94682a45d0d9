// Blocks, ISO 15693 AFI and DSFID, and raw ISO requests.

#include "services/tag_operations/hf_tag_operations.h"

#include "services/tag_operations/hf_block_range_error.h"

namespace tagbench::services {

// The context is moved into the runner, which this class goes through for its reader, its tag and
// its notices.
HfTagOperations::HfTagOperations(TagOperationContext context)
    : m_runner(std::move(context), QStringLiteral("No HF tag selected")) {}

// The order is missing reader, failure, success. The failure and success texts end in a space
// because the tag's UID is appended to them.
TagNotices HfTagOperations::notices(std::optional<QString> withoutReader, QString failure,
                                    QString success) {
    TagNotices result;
    result.withoutReader = std::move(withoutReader);
    result.success = std::move(success);
    result.failure = std::move(failure);
    return result;
}

// Unlike the other operations this one does not use run: a range error has to reach the caller as
// an exception, so the target lookup and the failure handling are done by hand here.
QCoro::Task<QString> HfTagOperations::readHfTag(int block) {
    const TagNotices readNotices = notices(QStringLiteral("Failed to read data"),
                                           QStringLiteral("Failed to read data from tag "));
    const std::optional<Runner::Target> target = m_runner.target(readNotices.withoutReader);
    // The lookup was given the notices' missing-reader text, so nothing more is reported here.
    if (!target) {
        co_return QString();
    }
    // The read is awaited inside the try block; returning the reader's task unawaited would let
    // its exceptions bypass the handlers below.
    try {
        auto result = co_await target->reader->read(block);
        co_return result;
    } catch (const reader::ReaderRangeException& e) {
        // This handler must stay ahead of the catch-all, which would turn the range error into a
        // notice and an ordinary empty result.
        throw HfBlockRangeError(e.rangeError());
    } catch (...) {
        // The exception is passed twice: once to choose the failure text for this tag, once as the
        // cause. std::current_exception only yields it while the handler is running.
        m_runner.fail(readNotices.failureFor(std::current_exception(), target->tag),
                      std::current_exception());
    }
    // Reached only after a reported failure.
    co_return QString();
}

QCoro::Task<void> HfTagOperations::writeHfTagData(int block, QString data,
                                                  std::optional<bool> iso15OptionsFlag) {
    // The arguments are captured by value and the call lives in the coroutine frame, so they stay
    // valid while the write is suspended. The UID the runner passes as second argument is not
    // needed.
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.write(block, data, iso15OptionsFlag);
    };
    // The outcome of run is dropped, so the caller learns of success or failure only through the
    // notices.
    co_await m_runner.run<void>(notices(QStringLiteral("Failed to write data"),
                                        QStringLiteral("Failed to write data to tag "),
                                        QStringLiteral("Successfully wrote data to tag ")),
                                call);
}

QCoro::Task<void> HfTagOperations::writeAfi(int afi, bool optionFlag) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.writeAfi(afi, optionFlag);
    };
    // The number is shown in decimal: 7 gives "Successfully wrote AFI 7 on tag " and then the UID.
    // It is passed to the reader without a range check here.
    co_await m_runner.run<void>(
        notices(std::nullopt, QStringLiteral("Failed to write AFI on tag "),
                QStringLiteral("Successfully wrote AFI %1 on tag ").arg(afi)),
        call);
}

// An AFI lock cannot be undone under ISO 15693, and this method sends it without asking for
// confirmation.
QCoro::Task<void> HfTagOperations::lockAfi(bool optionFlag) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.lockAfi(optionFlag);
    };
    co_await m_runner.run<void>(notices(std::nullopt, QStringLiteral("Failed to lock AFI on tag "),
                                        QStringLiteral("Successfully locked AFI on tag ")),
                                call);
}

QCoro::Task<void> HfTagOperations::writeDsfid(int dsfid, bool optionFlag) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.writeDsfid(dsfid, optionFlag);
    };
    co_await m_runner.run<void>(
        notices(std::nullopt, QStringLiteral("Failed to write DSFID on tag "),
                QStringLiteral("Successfully wrote DSFID %1 on tag ").arg(dsfid)),
        call);
}

// As with the AFI, the lock is permanent and is sent at once.
QCoro::Task<void> HfTagOperations::lockDsfid(bool optionFlag) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.lockDsfid(optionFlag);
    };
    co_await m_runner.run<void>(
        notices(std::nullopt, QStringLiteral("Failed to lock DSFID on tag "),
                QStringLiteral("Successfully locked DSFID on tag ")),
        call);
}

QCoro::Task<QString> HfTagOperations::sendIso14Request(QString command) {
    const Runner::Call<QString> call = [=](reader::HfReader& reader, const QString&) {
        return reader.sendIso14Request(command);
    };
    // No success text is given, because the returned answer is itself the outcome.
    const auto response = co_await m_runner.run<QString>(
        notices(QStringLiteral("Failed to send an ISO14 request"),
                QStringLiteral("Failed to send an ISO14 request for tag ")),
        call);
    // The runner yields no value when the request did not succeed, which becomes an empty string
    // for the caller.
    co_return response.value_or(QString());
}

QCoro::Task<QString> HfTagOperations::readAlike(QString command) {
    const Runner::Call<QString> call = [=](reader::HfReader& reader, const QString&) {
        return reader.readAlike(command);
    };
    const auto response = co_await m_runner.run<QString>(
        notices(QStringLiteral("Failed to make a read-alike request"),
                QStringLiteral("Failed to make a read-alike request for tag ")),
        call);
    co_return response.value_or(QString());
}

// Although this is a write, it hands back the reader's answer like the read-alike request and
// gives no success text.
QCoro::Task<QString> HfTagOperations::writeAlike(QString command) {
    const Runner::Call<QString> call = [=](reader::HfReader& reader, const QString&) {
        return reader.writeAlike(command);
    };
    const auto response = co_await m_runner.run<QString>(
        notices(QStringLiteral("Failed to make a write-alike request"),
                QStringLiteral("Failed to make a write-alike request for tag ")),
        call);
    co_return response.value_or(QString());
}

}  // namespace tagbench::services
