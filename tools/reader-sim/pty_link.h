#pragma once

#include <QByteArray>

#include "link.h"

class QSocketNotifier;

namespace tagbench::sim {

// The master side of the pseudo-terminal while a client holds the other end open. A pty cannot
// be hung up from the master without destroying it, so close() only makes the link deaf until
// the client lets go of the port.
class PtyLink final : public Link {
    Q_OBJECT
public:
    explicit PtyLink(int masterFd, QObject* parent = nullptr);

    void write(const QByteArray& bytes) override;
    qint64 pendingBytes() const override { return m_outgoing.size(); }
    void close() override;

private:
    void readAvailable();
    void flush();
    void finish();

    int m_fd;
    QSocketNotifier* m_readNotifier;
    QSocketNotifier* m_writeNotifier;
    QByteArray m_outgoing;
    bool m_deaf = false;
    bool m_finished = false;
};

}  // namespace tagbench::sim
