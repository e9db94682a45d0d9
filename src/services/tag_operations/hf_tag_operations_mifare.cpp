// Mifare Classic: authentication, value blocks, sector keys and access bits.

#include <limits>

#include "rfid/argument_error.h"
#include "services/tag_operations/hf_tag_operations.h"

namespace tagbench::services {

namespace {

// 2147483647, used for both ends of the range. The one int without a positive counterpart,
// -2147483648, is thereby excluded, so an accepted amount can always be negated.
constexpr int kLargestValue = std::numeric_limits<int>::max();

// A value block holds a signed four-byte number; larger amounts are refused before anything is
// sent rather than wrapped into a different number.
int valueArgument(const char* name, qint64 value) {
    // The comparison is made in 64 bits, before the cast. Without it 3000000000 would be narrowed
    // to -1294967296.
    if (value < -kLargestValue || value > kLargestValue) {
        // The first argument fills both %1 markers, so 3000000000 reads "Not in range
        // -2147483647..2147483647: 3000000000".
        throw rfid::ArgumentError(
            QString::fromLatin1(name),
            QStringLiteral("Not in range -%1..%1: %2").arg(kLargestValue).arg(value));
    }
    return static_cast<int>(value);
}

// Only the block is filled in here; the trailing space leaves room for the UID that follows.
QString authFailure(int block) {
    return QStringLiteral("Failed to authenticate mfc block %1 for tag ").arg(block);
}

// Joins authentication and key writing into one task, so the runner sees a single operation with a
// single outcome. The strings are copied into the coroutine, but the reader is a reference and
// must outlive it.
QCoro::Task<void> authenticateAndSetKeys(reader::HfReader& reader, int block,
                                         rfid::MfcKeyType keyType, QString keyA, QString keyB,
                                         std::optional<rfid::MfcAccessBits> accessBits) {
    const QString authKey = keyType == rfid::MfcKeyType::A ? keyA : keyB;
    // This has to come first, since the sector accepts new keys only after authentication. If it
    // throws, nothing below runs and the keys stay as they were.
    co_await reader.authMfc(block, authKey, keyType);
    // Absent access bits select the command that takes keys alone, rather than sending made-up
    // bits.
    if (accessBits) {
        co_await reader.setMfcKeysAndAccessBits(block, keyA, keyB, *accessBits);
    } else {
        co_await reader.setMfcKeys(block, keyA, keyB);
    }
}

}  // namespace

QCoro::Task<bool> HfTagOperations::authMfcBlock(int block, QString authKey,
                                                rfid::MfcKeyType keyType) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.authMfc(block, authKey, keyType);
    };
    // For a call without a value, run yields a bool: true when the authentication succeeded.
    auto result = co_await m_runner.run<void>(
        notices(QStringLiteral("Failed to read mfc block value"), authFailure(block)), call);
    co_return result;
}

// The target is looked up once and used for both steps, so the query goes to the reader and tag
// that were authenticated even if the selection changes meanwhile. The template is defined here
// because its two users are in this file; a use from another source file would find no definition
// to instantiate.
template <typename T>
QCoro::Task<std::optional<T>> HfTagOperations::queryAuthenticated(
    int block, QString authKey, rfid::MfcKeyType keyType, QString withoutReader, QString failure,
    Runner::Call<T> query, T refused) {
    const std::optional<Runner::Target> target = m_runner.target(withoutReader);
    if (!target) {
        co_return std::nullopt;
    }
    const Runner::Call<void> authenticate = [=](reader::HfReader& reader, const QString&) {
        return reader.authMfc(block, authKey, keyType);
    };
    // A missing reader was already handled by the lookup, so neither attempt carries a text for
    // it.
    const bool authenticated = co_await m_runner.attempt<void>(
        *target, notices(std::nullopt, authFailure(block)), authenticate);
    // Querying an unauthenticated sector would only add a second failure notice to the one just
    // given.
    if (!authenticated) {
        co_return std::nullopt;
    }
    const std::optional<T> answer =
        co_await m_runner.attempt<T>(*target, notices(std::nullopt, failure), query);
    // The caller can tell the stages apart: absent means that no authentication took place,
    // `refused` that it succeeded but the query did not.
    co_return answer.value_or(refused);
}

QCoro::Task<std::optional<rfid::MfcValueBlock>> HfTagOperations::readMfcBlockValue(
    int block, QString authKey, rfid::MfcKeyType keyType) {
    const Runner::Call<rfid::MfcValueBlock> query = [=](reader::HfReader& reader, const QString&) {
        return reader.readMfcBlockValue(block);
    };
    const QString withoutReader = QStringLiteral("Failed to read mfc block value");
    const QString failure = QStringLiteral("Failed to read mfc block value for tag ");
    // Authenticated, but not a value block.
    const rfid::MfcValueBlock notAValueBlock{-1, -1};
    // With a wrong key the result is absent; with the right key on a block that holds plain data
    // it is (-1, -1), and the failure notice is given in both cases.
    auto value = co_await queryAuthenticated<rfid::MfcValueBlock>(
        block, authKey, keyType, withoutReader, failure, query, notAValueBlock);
    co_return value;
}

// The key parameters are unnamed because no authentication is done here: the sector must still be
// authenticated from an earlier read.
QCoro::Task<void> HfTagOperations::writeMfcBlockValue(int block, QString, rfid::MfcKeyType,
                                                      qint64 initialValue, int address) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        // The range check runs when the runner invokes the call, so a refused value surfaces there
        // like a reader failure and no write is issued. It is thrown by the lambda itself, before
        // there is a task to await.
        return reader.writeMfcValueBlock(block, valueArgument("initialValue", initialValue),
                                         address);
    };
    co_await m_runner.run<void>(
        notices(QStringLiteral("Failed to write mfc block value"),
                QStringLiteral("Failed to set mfc block value for tag "),
                QStringLiteral("Successfully wrote mfc block value for tag ")),
        call);
}

// Shares changeValue with the decrement; false keeps the sign of the amount. The sum stays in the
// transfer buffer until transferMfcBlockValue stores it.
QCoro::Task<bool> HfTagOperations::incrementMfcBlockValue(int block, QString, rfid::MfcKeyType,
                                                          qint64 value) {
    auto result = co_await changeValue(
        block, value, false,
        notices(QStringLiteral("Failed to increment mfc block value"),
                QStringLiteral("Failed to increment mfc block value for tag "),
                QStringLiteral("Successfully incremented mfc block value for tag ")));
    co_return result;
}

// The reader has no decrement command. Its increment takes a signed amount and adds it to the
// block's value in the transfer buffer, so a decrement is an increment by the negated amount; the
// reader checks the decrement right of the block's access bits for a negative amount. Like an
// increment, it takes effect on the tag with the following transfer.
QCoro::Task<bool> HfTagOperations::decrementMfcBlockValue(int block, QString, rfid::MfcKeyType,
                                                          qint64 value) {
    auto result = co_await changeValue(
        block, value, true,
        notices(QStringLiteral("Failed to decrement mfc block value"),
                QStringLiteral("Failed to decrement mfc block value for tag "),
                QStringLiteral("Successfully decremented mfc block value for tag ")));
    co_return result;
}

QCoro::Task<bool> HfTagOperations::changeValue(int block, qint64 value, bool lower,
                                               TagNotices changeNotices) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        const int amount = valueArgument("value", value);
        // An amount of 5 is sent as 5 to increment and as -5 to decrement. Negating after the
        // check cannot overflow, because valueArgument refuses -2147483648.
        return reader.incrementMfcBlockValue(block, lower ? -amount : amount);
    };
    auto result = co_await m_runner.run<void>(std::move(changeNotices), call);
    co_return result;
}

// Stores the transfer buffer in the block, which completes a preceding increment, decrement or
// restore. Until then the tag's stored value is unchanged.
QCoro::Task<void> HfTagOperations::transferMfcBlockValue(int block, QString, rfid::MfcKeyType) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.transferMfcBlockValue(block);
    };
    co_await m_runner.run<void>(
        notices(QStringLiteral("Failed to transfer mfc block value"),
                QStringLiteral("Failed to transfer mfc block value for tag "),
                QStringLiteral("Successfully transferred mfc block value for tag ")),
        call);
}

// Loads the block's value into the transfer buffer; nothing is written to the tag before the
// following transfer. A true result therefore means loaded, not stored.
QCoro::Task<bool> HfTagOperations::restoreMfcBlockValue(int block, QString, rfid::MfcKeyType) {
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return reader.restoreMfcBlockValue(block);
    };
    auto result = co_await m_runner.run<void>(
        notices(QStringLiteral("Failed to restore mfc block value"),
                QStringLiteral("Failed to restore mfc block value for tag "),
                QStringLiteral("Successfully restore mfc block value for tag ")),
        call);
    co_return result;
}

QCoro::Task<void> HfTagOperations::setMfcKeysAndAccessBits(
    int block, QString, rfid::MfcKeyType keyType, QString keyA, QString keyB,
    std::optional<rfid::MfcAccessBits> accessBits) {
    // The block is authenticated anew here, unlike in the value operations. With keyType A the
    // entered keyA serves both to authenticate and as the key to be written, so it has to be the
    // sector's current key A.
    const Runner::Call<void> call = [=](reader::HfReader& reader, const QString&) {
        return authenticateAndSetKeys(reader, block, keyType, keyA, keyB, accessBits);
    };
    // Authentication and writing share one failure text, so the notice does not say which step
    // failed.
    co_await m_runner.run<void>(notices(QStringLiteral("Failed to set mfc keys"),
                                        QStringLiteral("Failed to set mfc keys for tag "),
                                        QStringLiteral("Successfully set mfc keys for tag ")),
                                call);
}

QCoro::Task<std::optional<rfid::MfcAccessBits>> HfTagOperations::getMfcAccessBits(
    int block, QString authKey, rfid::MfcKeyType keyType) {
    const Runner::Call<rfid::MfcAccessBits> query = [=](reader::HfReader& reader, const QString&) {
        return reader.getMfcAccessBits(block);
    };
    const QString withoutReader = QStringLiteral("Failed to get mfc access bits");
    const QString failure = QStringLiteral("Failed to get mfc access bits for tag ");
    // Stands for bits that could not be read after a successful authentication; a failed
    // authentication gives an absent result instead.
    const rfid::MfcAccessBits unreadable{false, false, true};
    auto bits = co_await queryAuthenticated<rfid::MfcAccessBits>(
        block, authKey, keyType, withoutReader, failure, query, unreadable);
    co_return bits;
}

}  // namespace tagbench::services
