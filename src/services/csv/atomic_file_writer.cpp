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

// The staged file of one replacement, on its way to the file's name.
struct AtomicFileWriter::Pieces {
    QString path;
    QByteArray target;
    QByteArray staged;
    int fd = -1;
    bool replacing = false;
    mode_t mode = 0;
    // The errno of the first failure, or 0.
    int error = 0;
    bool committed = false;

    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;
    explicit Pieces(QString filePath) : path(std::move(filePath)) {}
    ~Pieces() {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!committed && !staged.isEmpty()) {
            ::unlink(staged.constData());
        }
    }

    void open(Staging staging) {
        target = QFile::encodeName(path);
        // A regular file being replaced keeps its permissions; a symlink there is replaced, not
        // read.
        struct stat old {};
        replacing = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
        mode = old.st_mode;
        // Preferably a file without a name until it is complete: a crash then leaves nothing
        // behind.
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
            error = errno;
        }
    }

    void append(const QByteArray& bytes) {
        if (error == 0) {
            error = writeAll(fd, bytes);
        }
    }

    QString commit() {
        if (error == 0 && replacing && ::fchmod(fd, mode & 07777) != 0) {
            error = errno;
        }
        if (error == 0 && staged.isEmpty()) {
            error = linkNamed(fd, target, staged);
        }
        // Network file systems may report a failed write only here.
        if (fd >= 0 && ::close(fd) != 0 && error == 0) {
            error = errno;
        }
        fd = -1;
        // rename() replaces the name itself: a symlink planted there is not followed.
        if (error == 0 && ::rename(staged.constData(), target.constData()) != 0) {
            error = errno;
        }
        committed = error == 0;
        return committed ? QString() : rfid::systemErrorText(error);
    }
};

// Hands a job to the worker thread and resumes the waiting coroutine on this object's thread once
// it is done. The posted resumption belongs to the writer: if the writer goes first, it is
// discarded with it instead of touching a coroutine frame whose owner is gone.
// Not trivially destructible: awaited by name only.
struct AtomicFileWriter::Awaiter {
    AtomicFileWriter* writer;
    std::function<QString()> job;
    QString failure;

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting) {
        writer->m_worker.start([this, waiting] {
            failure = job();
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

QCoro::Task<QString> AtomicFileWriter::onWorker(std::function<QString()> job) {
    // Awaited by name: g++ 12 destroys a temporary awaiter twice (HACKING.md, "Coroutines").
    Awaiter handOver{this, std::move(job), {}};
    const QString failure = co_await handOver;
    co_return failure;
}

QCoro::Task<void> AtomicFileWriter::write(QString path, QByteArray bytes) {
    const std::function<QString()> job = [path, bytes = std::move(bytes)] {
        return writeNow(path, bytes);
    };
    const QString failure = co_await onWorker(job);
    if (!failure.isEmpty()) {
        throw FileWriteError(QStringLiteral("Could not write %1: %2").arg(path, failure));
    }
}

std::shared_ptr<AtomicFileWriter::Pieces> AtomicFileWriter::begin(QString path) {
    auto file = std::make_shared<Pieces>(std::move(path));
    m_worker.start([file] { file->open(Staging::unnamedFirst); });
    return file;
}

QCoro::Task<void> AtomicFileWriter::append(std::shared_ptr<Pieces> file, QByteArray bytes) {
    const std::function<QString()> job = [file, bytes = std::move(bytes)] {
        file->append(bytes);
        return QString();
    };
    co_await onWorker(job);
}

QCoro::Task<void> AtomicFileWriter::commit(std::shared_ptr<Pieces> file) {
    const std::function<QString()> job = [file] { return file->commit(); };
    const QString failure = co_await onWorker(job);
    if (!failure.isEmpty()) {
        throw FileWriteError(QStringLiteral("Could not write %1: %2").arg(file->path, failure));
    }
}

QString AtomicFileWriter::writeNow(const QString& path, const QByteArray& bytes, Staging staging) {
    Pieces file(path);
    file.open(staging);
    if (file.fd < 0) {
        return rfid::systemErrorText(file.error);
    }
    file.append(bytes);
    return file.commit();
}

}  // namespace tagbench::services
