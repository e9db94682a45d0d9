#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <coroutine>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "rfid/tagbench_error.h"

namespace tagbench::services {

// A file write that failed; the text names the file and the reason.
class FileWriteError : public rfid::TagbenchError {
public:
    using rfid::TagbenchError::TagbenchError;
};

// Replaces whole files atomically, off the event loop: the bytes go to a temporary file in the
// same folder, which then takes the file's name, so a crash or a full disk leaves the old content
// intact rather than a truncated file. The temporary file is always created new (a name someone
// planted beside the file is never opened), and the rename replaces a symlink at the file's name
// instead of writing through it. Writes run one at a time, in the order they were asked for. The
// folder must exist.
class AtomicFileWriter : public QObject {
    Q_OBJECT
public:
    explicit AtomicFileWriter(QObject* parent = nullptr);
    // Waits for the write in progress; a caller still waiting for it is not resumed.
    ~AtomicFileWriter() override;

    // Throws FileWriteError when the file could not be written.
    QCoro::Task<void> write(QString path, QByteArray bytes);

    // The same replacement written piece by piece as the pieces are made, so that a large file is
    // never held whole in memory: begin(), append() each piece, then commit(), all on the worker
    // in order with the other writes. The file keeps its old content until the commit; a file
    // dropped before it leaves nothing behind. A failed piece is reported by the commit.
    struct Pieces;
    std::shared_ptr<Pieces> begin(QString path);
    QCoro::Task<void> append(std::shared_ptr<Pieces> file, QByteArray bytes);
    // Throws FileWriteError when a piece or the replacement failed.
    QCoro::Task<void> commit(std::shared_ptr<Pieces> file);

    // How the temporary file is made: unnamed until complete where the file system allows it (a
    // crash leaves nothing behind), else under a fresh name; the second is chosen only by tests.
    enum class Staging { unnamedFirst, namedOnly };

    // The same replacement, done on the calling thread, for files small enough not to hold up the
    // event loop. Returns the reason of a failure, or an empty text.
    static QString writeNow(const QString& path, const QByteArray& bytes,
                            Staging staging = Staging::unnamedFirst);

private:
    struct Awaiter;
    // Runs the job on the worker; its text is the reason of a failure, or empty.
    QCoro::Task<QString> onWorker(std::function<QString()> job);

    QThreadPool m_worker;
};

}  // namespace tagbench::services
