#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <vector>

#include "sighting_buffer.h"

namespace tagbench::cli {

// One reader's tag batches that the broker has not acknowledged, kept in a file so that they
// survive a restart, a crash or a power cut: an append-only log of "batch" records (the whole
// tags message) and "gone" records (acknowledged or dropped), written out every 100 ms, and
// rewritten with only the live batches when it outgrows its bound.
//
// A record is one line of text: "B <order> <bytes>\n<message>\n" or "G <order>\n". A record cut
// short by a kill is ignored when the file is read again.
class SightingSpool {
public:
    SightingSpool(QString path, qint64 maxBytes, QString reader);

    // The live batches of an earlier run, oldest first (with their run id, sequence and time);
    // the file is rewritten with just them. A file that cannot be read is told in one line and
    // started afresh.
    std::vector<TagBatch> recover();

    // A batch as it will be published (message: its payload).
    void added(const TagBatch& batch, const QByteArray& message);
    void gone(quint64 order);
    // Writes what was recorded since the last call.
    void flush();

    qint64 size() const { return m_size + m_pending.size(); }
    qint64 maxBytes() const { return m_maxBytes; }
    // Rewrites the file with these batches only (and their messages).
    void rewrite(const std::vector<std::pair<const TagBatch*, QByteArray>>& live);

    using MessageOf = std::function<QByteArray(const TagBatch&)>;
    // Rewrites the file with the batches still to be sent: those handed to the broker (kept
    // whatever their size: the window bounds them), then the buffer's. While these would fill more
    // than three quarters of the bound, the buffer's oldest are dropped (and counted by it). Each
    // message is made once, however many go.
    void compact(const std::vector<const TagBatch*>& sent, SightingBuffer& buffer,
                 const MessageOf& messageOf);

    const QString& path() const { return m_path; }

private:
    bool openForAppend();

    QString m_path;
    qint64 m_maxBytes;
    QString m_reader;
    QFile m_file;
    qint64 m_size = 0;
    QByteArray m_pending;
};

}  // namespace tagbench::cli
