/*
 * Forwards commands, connection and event registration to the one parser it owns, and gives
 * derived readers a guarded path for their operations. runCommand checks the text, awaits the exit
 * code and hands it to the caller's judge. A failure from either step is caught, and
 * rethrowAsReaderError decides whether it keeps its type or becomes a ReaderException with the
 * text from errorText. Calling sendCommand directly skips both the character check and this
 * wrapping.
 */
#include "reader/reader.h"

#include "rfid/hex_string.h"

namespace tagbench::reader {

Reader::Reader(device::CommInterface* transport, std::unique_ptr<ReaderSettings> settings,
               QObject* parent)
    : QObject(parent), m_parser(transport), m_settings(std::move(settings)) {}

Reader::~Reader() = default;

QCoro::Task<CmdExitCode> Reader::sendCommand(const QString& command, int timeoutMs,
                                             QList<ParserResponse> responses) {
    return m_parser.sendCommand(command, timeoutMs, std::move(responses));
}

QCoro::Task<bool> Reader::connect(device::ErrorCallback onError) {
    return m_parser.connect(std::move(onError));
}

QCoro::Task<void> Reader::disconnect() {
    return m_parser.disconnect();
}

void Reader::registerEvent(ParserResponse response) {
    m_parser.registerEvent(std::move(response));
}

// Arguments are spliced into one command line; anything but printable ASCII could end the line
// early (the transport sends the low byte of each character) and smuggle in a second command.
bool Reader::isPrintableAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

// Empty text is refused here, whereas isPrintableAscii accepts it.
bool Reader::isHex(const QString& text) {
    return !text.isEmpty() && rfid::isHexDigits(text);
}

// Rethrows the stored error only to sort it by type. The first matching handler wins, so the
// specific types must stay ahead of std::exception.
QString Reader::errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ReaderException& e) {
        return e.message();
    } catch (const ParserException& e) {
        return e.toString();
    } catch (const UnimplementedException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void Reader::rethrowAsReaderError(const std::exception_ptr& error, ErrorWrapping wrapping) {
    if (wrapping == ErrorWrapping::foreignOnly) {
        try {
            std::rethrow_exception(error);
        } catch (const ReaderException&) {
            // A throw without an operand passes on the original object, so a ReaderRangeException
            // still carries its bounds.
            throw;
        } catch (...) {
        }
    }
    throw ReaderException(errorText(error));
}

QCoro::Task<void> Reader::runCommand(QString command, int timeoutMs,
                                     QList<ParserResponse> responses,
                                     std::function<void(CmdExitCode)> judge,
                                     ErrorWrapping wrapping) {
    if (!isPrintableAscii(command)) {
        // The text may hold a key or password, so it is not repeated.
        throw ReaderException(QStringLiteral("Unsupported characters in command arguments"));
    }
    std::exception_ptr failure;
    try {
        const CmdExitCode code = co_await sendCommand(command, timeoutMs, std::move(responses));
        // Stays inside the try so that an error thrown by judge is wrapped by the same rule as a
        // failed send.
        judge(code);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsReaderError(failure, wrapping);
}

}  // namespace tagbench::reader
