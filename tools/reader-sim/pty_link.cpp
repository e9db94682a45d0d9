/*
 * Moves bytes between the pseudo-terminal's master descriptor and the rest of the simulator,
 * driven by two socket notifiers. Output is queued and written as far as the kernel takes it, and
 * input is read until none is left, so the descriptor has to be non-blocking, as PtyServer opens
 * it. The descriptor is not closed here; PtyServer does that.
 */
#include "pty_link.h"

#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>

namespace tagbench::sim {

PtyLink::PtyLink(int masterFd, QObject* parent)
    : Link(parent),
      m_fd(masterFd),
      m_readNotifier(new QSocketNotifier(masterFd, QSocketNotifier::Read, this)),
      m_writeNotifier(new QSocketNotifier(masterFd, QSocketNotifier::Write, this)) {
    // A descriptor with room to write would fire this notifier continuously, so it is on only
    // while flush() has bytes left over.
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyLink::readAvailable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyLink::flush);
}

void PtyLink::readAvailable() {
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
        if (count > 0) {
            // A deaf link still reads and discards, because the client's hang-up is noticed only
            // through read().
            if (!m_deaf) {
                emit received(QByteArray(buffer, static_cast<qsizetype>(count)));
            }
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        // EIO: the client closed its end.
        finish();
        return;
    }
}

void PtyLink::write(const QByteArray& bytes) {
    if (m_deaf || m_finished) {
        return;
    }
    m_outgoing.append(bytes);
    flush();
}

void PtyLink::flush() {
    while (!m_outgoing.isEmpty()) {
        const ssize_t count = ::write(m_fd, m_outgoing.constData(), m_outgoing.size());
        if (count > 0) {
            // The kernel may take only part of the queue; the rest stays in order for the next
            // round.
            m_outgoing.remove(0, count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        // On other errors the queue is dropped, so pendingBytes() falls to 0.
        m_outgoing.clear();
        break;
    }
    m_writeNotifier->setEnabled(false);
}

void PtyLink::close() {
    // Bytes already queued still go out; closed() comes later, from finish().
    m_deaf = true;
}

void PtyLink::finish() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    emit closed();
}

}  // namespace tagbench::sim
