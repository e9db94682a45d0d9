// ISO 15693 and ISO 14443 operations on the tag in the field.

#include "reader/hf/hf_answer_parser.h"
#include "reader/hf/hf_at_commands.h"
#include "reader/hf/hf_command_words.h"
#include "reader/hf/hf_reader_at.h"

namespace tagbench::reader {

namespace {

// Called before the command is built, so a request that is not hex fails without reaching the
// reader.
void requireHexRequest(const QString& request) {
    if (!Reader::isHex(request)) {
        throw ReaderException(QStringLiteral("Unsupported command! Must be a hex string"));
    }
}

}  // namespace

// Returns the last accepted line as the reader wrote it, or an empty string if the command
// succeeded without one.
QCoro::Task<QString> HfReaderAt::read(int block) {
    auto data = std::make_shared<QString>();
    HfResponseRule rule;
    rule.accept = [data](const QString& line) {
        *data = line;
        return true;
    };
    // Readers report a block outside the tag's range in a line that may still end with "OK".
    rule.inspect = [block](const QString& line, HfResponseState& state) {
        // The exception is stored rather than thrown, because this runs inside the line handler;
        // execute() hands it to handleHfExitCode once the exit code is known. For read(80) and a
        // line giving the range 0 to 27, the error carries 80, 0 and 27.
        if (const std::optional<HfIllegalBlock> illegal = parseIllegalBlock(line)) {
            state.prepared = std::make_exception_ptr(
                ReaderRangeException(line, RangeError{block, illegal->start, illegal->end}));
        }
    };
    co_await execute(HfAtCommands::read, QString::number(block), std::move(rule));
    co_return *data;
}

QCoro::Task<void> HfReaderAt::write(int block, QString data, std::optional<bool> optionFlag) {
    if (!isHex(data)) {
        throw ReaderException(QStringLiteral("Unsupported data! Must be a hex string"));
    }
    QString arguments = commandArguments(QString::number(block), data);
    // An unset flag leaves the argument out altogether, which is a different command from one that
    // sends false.
    if (optionFlag) {
        arguments += u',' + flagWord(*optionFlag);
    }
    co_await execute(HfAtCommands::write, arguments);
}

// Writes the AFI to the tag and leaves settings().afi alone, which setAfi() manages for the reader
// side.
QCoro::Task<void> HfReaderAt::writeAfi(int afi, bool optionFlag) {
    if (!isByteValue(afi)) {
        throw ReaderException(QStringLiteral("Unsupported afi value: ") + QString::number(afi));
    }
    co_await execute(HfAtCommands::writeAfi,
                     commandArguments(hexByteWord(afi), flagWord(optionFlag)));
}

// An AFI lock is permanent under ISO 15693, so the value has to be written with writeAfi()
// beforehand.
QCoro::Task<void> HfReaderAt::lockAfi(bool optionFlag) {
    co_await execute(HfAtCommands::lockAfi, flagWord(optionFlag));
}

QCoro::Task<void> HfReaderAt::writeDsfid(int dsfid, bool optionFlag) {
    if (!isByteValue(dsfid)) {
        throw ReaderException(QStringLiteral("Unsupported DSFID value: ") + QString::number(dsfid));
    }
    co_await execute(HfAtCommands::writeDsfid,
                     commandArguments(hexByteWord(dsfid), flagWord(optionFlag)));
}

// As with the AFI, the lock cannot be undone and covers the DSFID the tag holds at that moment.
QCoro::Task<void> HfReaderAt::lockDsfid(bool optionFlag) {
    co_await execute(HfAtCommands::lockDsfid, flagWord(optionFlag));
}

QCoro::Task<QString> HfReaderAt::sendIso14Request(QString request) {
    requireHexRequest(request);
    // The parameter hides the member function of the same name, so this-> is needed here and in
    // the two methods below.
    co_return co_await this->request(HfAtCommands::iso14Request, request);
}

QCoro::Task<QString> HfReaderAt::readAlike(QString request) {
    requireHexRequest(request);
    co_return co_await this->request(HfAtCommands::readAlike, request);
}

QCoro::Task<QString> HfReaderAt::writeAlike(QString request) {
    requireHexRequest(request);
    co_return co_await this->request(HfAtCommands::writeAlike, request);
}

}  // namespace tagbench::reader
