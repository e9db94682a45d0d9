#include "rfid/bounded_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <utility>

namespace tagbench::rfid {

namespace {

[[noreturn]] void refuseUnreadable(const QString& what, const QString& reason) {
    throw InputLimitError(InputLimitError::Reason::unreadable,
                          QStringLiteral("%1 cannot be read: %2").arg(what, reason), reason);
}

// Refuses what is not a regular file or is larger than the limit, before a byte is read.
void checkFileStatus(const struct stat& status, qsizetype maxBytes, const QString& what) {
    if (!S_ISREG(status.st_mode)) {
        throw InputLimitError(InputLimitError::Reason::notRegularFile,
                              QStringLiteral("%1 is not a regular file").arg(what));
    }
    if (status.st_size > maxBytes) {
        refuseTooLarge(maxBytes, what);
    }
}

}  // namespace

InputLimitError::InputLimitError(Reason reason, QString message, QString cause)
    : TagbenchError(std::move(message)), m_reason(reason), m_cause(std::move(cause)) {}

int jsonNestingDepth(QByteArrayView text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Stray closers are a syntax error; they must not hide the openers that follow.
            --depth;
        }
    }
    return deepest;
}

void checkJsonText(QByteArrayView text, const JsonLimits& limits, const QString& what) {
    if (text.size() > limits.maxBytes) {
        refuseTooLarge(limits.maxBytes, what);
    }
    if (jsonNestingDepth(text) > limits.maxDepth) {
        throw InputLimitError(
            InputLimitError::Reason::tooDeep,
            QStringLiteral("%1 nests deeper than %2 levels").arg(what).arg(limits.maxDepth));
    }
}

std::unique_ptr<QFile> openRegularFile(const QString& path, qsizetype maxBytes,
                                       const QString& what) {
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened, so that opening a device cannot act on it; looked at again
    // once open, in case the name was changed in between.
    struct stat status {};
    if (::stat(name.constData(), &status) != 0) {
        refuseUnreadable(what, qt_error_string(errno));
    }
    checkFileStatus(status, maxBytes, what);
    // Non-blocking: opening a FIFO put in its place must not wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        refuseUnreadable(what, qt_error_string(errno));
    }
    try {
        if (::fstat(fd, &status) != 0) {
            refuseUnreadable(what, qt_error_string(errno));
        }
        checkFileStatus(status, maxBytes, what);
    } catch (...) {
        ::close(fd);
        throw;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        refuseUnreadable(what, file->errorString());
    }
    return file;
}

QByteArray readRegularFile(const QString& path, qsizetype maxBytes, const QString& what) {
    const std::unique_ptr<QFile> file = openRegularFile(path, maxBytes, what);
    // One byte past the limit tells a file that grew after it was looked at.
    const QByteArray content = file->read(maxBytes + 1);
    if (file->error() != QFileDevice::NoError) {
        refuseUnreadable(what, file->errorString());
    }
    if (content.size() > maxBytes) {
        refuseTooLarge(maxBytes, what);
    }
    return content;
}

void refuseTooLarge(qsizetype maxBytes, const QString& what) {
    throw InputLimitError(InputLimitError::Reason::tooLarge,
                          QStringLiteral("%1 is larger than %2 bytes").arg(what).arg(maxBytes));
}

}  // namespace tagbench::rfid
