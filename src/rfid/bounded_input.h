#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <memory>

#include "rfid/tagbench_error.h"

namespace tagbench::rfid {

// A file or message refused before it was read or parsed. The message is one line that names it
// (the `what` the caller gave, such as "The profile /tmp/a.json") and the limit it broke.
class InputLimitError : public TagbenchError {
public:
    enum class Reason { unreadable, notRegularFile, tooLarge, tooDeep };

    InputLimitError(Reason reason, QString message, QString cause = {});
    Reason reason() const { return m_reason; }
    // For an unreadable file, the system's reason ("No such file or directory").
    const QString& cause() const { return m_cause; }

private:
    Reason m_reason;
    QString m_cause;
};

// The largest JSON text a reader takes and how deeply its arrays and objects may nest.
struct JsonLimits {
    qsizetype maxBytes;
    int maxDepth;
};

// Depth of the deepest array or object in a JSON text; brackets inside strings do not count.
// Counted on the bytes, so that a hostile text never reaches a recursive step of a parser.
int jsonNestingDepth(QByteArrayView text);

// Throws InputLimitError when the text is larger or nests more deeply than the limits allow.
void checkJsonText(QByteArrayView text, const JsonLimits& limits, const QString& what);

// Opens a regular file for reading (a symbolic link to one is followed). Never blocks on a FIFO
// or a device and refuses them, and refuses a file larger than maxBytes; throws InputLimitError.
std::unique_ptr<QFile> openRegularFile(const QString& path, qsizetype maxBytes,
                                       const QString& what);

// The whole content of a regular file of at most maxBytes, also when it grows while it is read.
QByteArray readRegularFile(const QString& path, qsizetype maxBytes, const QString& what);

// The line "<what> is larger than <maxBytes> bytes", for readers that count as they go.
[[noreturn]] void refuseTooLarge(qsizetype maxBytes, const QString& what);

}  // namespace tagbench::rfid
