/*
 * Carries out the operations on tags: reading and writing memory, locking, killing and setting
 * passwords. read and write check the bank against the model's list and pass on to readBank and
 * writeBank, which the PC word methods call directly. While a command runs, its line handler sorts
 * the response into rows per tag and the reader's explanation of a failure. Failures surface
 * differently: readBank returns an unreadable tag as a row that is not ok, whereas writeBank and
 * tagCommand throw for a tag that reports an error text.
 */
#include "reader/exit_code_handler.h"
#include "reader/uhf/uhf_reader_at.h"
#include "rfid/hex_string.h"

namespace tagbench::reader {

namespace {

// Searched for anywhere in a line; a match is kept as the reader's explanation and does not become
// a tag row.
const QString kNoTagsFound = QStringLiteral("<NO TAGS FOUND>");

// Compares with the exact protocol word of each offered bank, so a model that offers none refuses
// every name.
void checkMembank(const QString& membank, const QList<rfid::Membank>& offered) {
    for (const rfid::Membank bank : offered) {
        if (membank == rfid::protocolWord(bank)) {
            return;
        }
    }
    throw ReaderException(QStringLiteral("Unsupported memory bank: ") + membank);
}

// Returns a reference into the caller's optional. That holds across the co_await because readBank
// and writeBank take the mask by value, which keeps it in their coroutine frame. A missing mask is
// refused just like one that is not hexadecimal.
const QString& checkedMask(const std::optional<QString>& mask) {
    if (!mask || !Reader::isHex(*mask)) {
        throw ReaderException(QStringLiteral("Unsupported mask! Must be a hex string"));
    }
    return *mask;
}

// "<EPC>,OK,<data>" for a tag that was read; anything else is a tag that could not be read.
// Lines too short to carry data, and data that is not whole hexadecimal bytes, count as failed
// reads: returning cut or guessed bytes as if they were the tag's memory would be worse.
rfid::UhfRwResult parseReadLine(QStringView line) {
    const QList<QStringView> fields = line.split(u',');
    rfid::UhfRwResult result{fields[0].toString(), false, {}};
    // "E200,OK,12AB" gives the two bytes 12 and AB. "E200,OK,12A" has an odd number of digits and
    // "E200,OK" has no data field, so both stay failed rows that still carry the EPC.
    if (fields.size() >= 3 && fields[1] == u"OK" && fields[2].size() % 2 == 0) {
        if (auto data = rfid::tryHexStringToBytes(fields[2])) {
            result.ok = true;
            result.data = std::move(*data);
        }
    }
    return result;
}

}  // namespace

QCoro::Task<QList<rfid::UhfRwResult>> UhfReaderAt::read(QString membank, int start, int length,
                                                        std::optional<QString> mask) {
    // Has to come before the call below, which moves the name away.
    checkMembank(membank, settings().readMembanks());
    co_return co_await readBank(std::move(membank), start, length, std::move(mask));
}

QCoro::Task<QList<rfid::UhfRwResult>> UhfReaderAt::write(QString membank, int start, QString data,
                                                         std::optional<QString> mask) {
    checkMembank(membank, settings().writeMembanks());
    co_return co_await writeBank(std::move(membank), start, std::move(data), std::move(mask));
}

QCoro::Task<QList<rfid::UhfRwResult>> UhfReaderAt::readPcWord(QString mask) {
    co_return co_await readBank(rfid::protocolWord(rfid::Membank::pc), 0, 2, std::move(mask));
}

QCoro::Task<QList<rfid::UhfRwResult>> UhfReaderAt::writePcWord(QString pcHex, QString mask) {
    co_return co_await writeBank(rfid::protocolWord(rfid::Membank::pc), 0, std::move(pcHex),
                                 std::move(mask));
}

QCoro::Task<QList<rfid::UhfRwResult>> UhfReaderAt::readBank(QString membank, int start, int length,
                                                            std::optional<QString> mask) {
    const QString& epcMask = checkedMask(mask);
    QString readerText;
    QList<rfid::UhfRwResult> results;
    co_await execute(
        UhfAtCommands::read,
        QStringLiteral("%1,%2,%3,%4").arg(membank).arg(start).arg(length).arg(epcMask),
        [&readerText, &results](const QString& line) {
            // Leaves the result list empty and gives execute() a text to judge the exit code with.
            if (line.contains(kNoTagsFound)) {
                readerText = line;
                return;
            }
            results.append(parseReadLine(line));
        },
        readerText);
    // Tags that could not be read are still in the list, marked as not ok, so callers must look at
    // each row.
    co_return results;
}

QCoro::Task<QList<rfid::UhfRwResult>> UhfReaderAt::writeBank(QString membank, int start,
                                                             QString data,
                                                             std::optional<QString> mask) {
    // Data and mask are both checked before the command is sent, so bad input never reaches a tag.
    if (!isHex(data)) {
        throw ReaderException(QStringLiteral("Unsupported data! Must be a hex string"));
    }
    const QString& epcMask = checkedMask(mask);
    QString readerText;
    QList<rfid::UhfRwResult> results;
    co_await execute(
        UhfAtCommands::write,
        QStringLiteral("%1,%2,%3,%4").arg(membank).arg(start).arg(data, epcMask),
        [&readerText, &results](const QString& line) {
            if (line.contains(kNoTagsFound)) {
                readerText = line;
                return;
            }
            const QList<QStringView> fields = QStringView(line).split(u',');
            // The status is the last field: "E200,OK" is a success, and in any other line the last
            // field is the reader's reason. With several failing tags the reason seen last
            // replaces the earlier ones.
            const bool ok = fields.last() == u"OK";
            results.append(rfid::UhfRwResult{fields[0].toString(), ok, {}});
            if (!ok) {
                readerText = fields.last().toString();
            }
        },
        readerText);
    // A tag that refused the write while the command as a whole ended with "OK".
    if (!readerText.isEmpty()) {
        // One refusing tag is enough to throw, and the rows of tags that were written are then not
        // returned.
        throw ReaderException(readerText);
    }
    co_return results;
}

QCoro::Task<void> UhfReaderAt::tagCommand(UhfAtCommand command, QString arguments) {
    QString readerText;
    // Kept apart from readerText so that an empty status still counts: "E200," leaves readerText
    // empty but sets this to the whole line.
    QString failure;
    co_await execute(
        command, std::move(arguments),
        [&readerText, &failure](const QString& line) {
            // Without a comma lastIndexOf gives -1, so the slice starts at 0 and a bare "OK" is
            // judged as a whole. In "E200,OK" the comma is at 4 and the slice starts at 5.
            const QStringView last = QStringView(line).sliced(line.lastIndexOf(u',') + 1);
            if (last != u"OK") {
                readerText = last.toString();
                // A tag line with an empty status is a failure too; its whole line explains it.
                failure = readerText.isEmpty() ? line : readerText;
            }
        },
        readerText);
    // Reached when execute() accepted the exit code; a tag's own failure still has to fail the
    // operation.
    if (!failure.isEmpty()) {
        throw ReaderException(failure);
    }
}

QCoro::Task<void> UhfReaderAt::lockMembank(QString membank, QString password, QString mask) {
    // Not a coroutine itself: it hands on the task of tagCommand, which takes the finished
    // argument string by value and so does not depend on this method's parameters.
    return tagCommand(UhfAtCommands::lockMembank, membank + u',' + password + u',' + mask);
}

QCoro::Task<void> UhfReaderAt::unlockMembank(QString membank, QString password, QString mask) {
    return tagCommand(UhfAtCommands::unlockMembank, membank + u',' + password + u',' + mask);
}

QCoro::Task<void> UhfReaderAt::lockMembankPermanently(QString membank, QString password,
                                                      QString mask) {
    return tagCommand(UhfAtCommands::lockMembankPermanently,
                      membank + u',' + password + u',' + mask);
}

QCoro::Task<void> UhfReaderAt::killTag(QString password, QString mask) {
    // Names no bank, since the command concerns the whole tag; the password comes first and the
    // mask last.
    return tagCommand(UhfAtCommands::killTag, password + u',' + mask);
}

QCoro::Task<void> UhfReaderAt::setPassword(QString membank, QString password, QString newPassword,
                                           QString mask) {
    // The current password goes before the new one; the fields carry no names, so their order must
    // not change.
    return tagCommand(UhfAtCommands::setPassword,
                      membank + u',' + password + u',' + newPassword + u',' + mask);
}

}  // namespace tagbench::reader
