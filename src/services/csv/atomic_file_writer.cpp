#include "services/csv/atomic_file_writer.h"

#include <QMetaObject>
#include <QSaveFile>

namespace tagbench::services {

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

QString AtomicFileWriter::writeNow(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk, a file size limit) shows here: a buffered
    // flush inside commit() reports only writes that stored nothing at all, and would let a
    // truncated file replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return file.errorString();
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason.isEmpty() ? QStringLiteral("the data was written only in part") : reason;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}

}  // namespace tagbench::services
