#include "services/csv/atomic_file_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rfid/system_error_text.h"

namespace tagbench::services {

namespace {

// Fresh names tried for the temporary file before giving up.
constexpr int kNameAttempts = 16;

// "<file>.<six letters or digits>": beside the file, so that the rename stays on its file
// system, and never ending in the file's own suffix.
QByteArray freshName(const QByteArray& target) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target + '.';
    for (int i = 0; i < 6; ++i) {
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))];
    }
    return name;
}

// A new file under a fresh name beside the target. O_EXCL makes the name ours alone: a file or a
// symlink someone planted there is never opened.
int createNamed(const QByteArray& target, QByteArray& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = freshName(target);
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) {
                name.clear();
            }
            return fd;
        }
    }
    name.clear();
    errno = EEXIST;
    return -1;
}

// Gives an unnamed file a fresh name beside the target; a link never replaces what is there.
int linkNamed(int fd, const QByteArray& target, QByteArray& name) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = freshName(target);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
            0) {
            return 0;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    name.clear();
    return errno;
}

// Every byte, across short writes; the errno of a failure, or 0.
int writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 ? errno : EIO;
        }
        data += written;
        left -= written;
    }
    return 0;
}

}  // namespace

// Hands the write to the worker thread and resumes the waiting coroutine on this object's thread
// once it is done. The posted resumption belongs to the writer: if the writer goes first, it is
// discarded with it instead of touching a coroutine frame whose owner is gone.
// Not trivially destructible: awaited by name only.
struct AtomicFileWriter::Awaiter {
    AtomicFileWriter* writer;
    QString path;
    QByteArray bytes;
    QString failure;

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting) {
        writer->m_worker.start([this, waiting] {
            failure = writeNow(path, bytes);
            QMetaObject::invokeMethod(
                writer, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        });
    }

    QString await_resume() const { return failure; }
};

AtomicFileWriter::AtomicFileWriter(QObject* parent) : QObject(parent) {
    m_worker.setMaxThreadCount(1);
}

AtomicFileWriter::~AtomicFileWriter() {
    m_worker.waitForDone();
}

QCoro::Task<void> AtomicFileWriter::write(QString path, QByteArray bytes) {
    // Awaited by name: g++ 12 destroys a temporary awaiter twice (HACKING.md, "Coroutines").
    Awaiter handOver{this, path, std::move(bytes), {}};
    const QString failure = co_await handOver;
    if (!failure.isEmpty()) {
        throw FileWriteError(QStringLiteral("Could not write %1: %2").arg(path, failure));
    }
}

QString AtomicFileWriter::writeNow(const QString& path, const QByteArray& bytes, Staging staging) {
    const QByteArray target = QFile::encodeName(path);
    // A regular file being replaced keeps its permissions; a symlink there is replaced, not read.
    struct stat old {};
    const bool replacing = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);

    // Preferably a file without a name until it is complete: a crash then leaves nothing behind.
    QByteArray staged;
    int fd = -1;
    if (staging == Staging::unnamedFirst) {
        const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
        fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    }
    // File systems without unnamed files (FAT, many network file systems) refuse the flag.
    if (staging == Staging::namedOnly ||
        (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))) {
        fd = createNamed(target, staged);
    }
    if (fd < 0) {
        return rfid::systemErrorText(errno);
    }
    int error = writeAll(fd, bytes);
    if (error == 0 && replacing && ::fchmod(fd, old.st_mode & 07777) != 0) {
        error = errno;
    }
    if (error == 0 && staged.isEmpty()) {
        error = linkNamed(fd, target, staged);
    }
    // Network file systems may report a failed write only here.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    // rename() replaces the name itself: a symlink planted there is not followed.
    if (error == 0 && ::rename(staged.constData(), target.constData()) != 0) {
        error = errno;
    }
    if (error != 0) {
        if (!staged.isEmpty()) {
            ::unlink(staged.constData());
        }
        return rfid::systemErrorText(error);
    }
    return {};
}

}  // namespace tagbench::services
