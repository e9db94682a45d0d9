#include "line_writer.h"

#include "bad_values.h"
#include "link.h"

namespace tagbench::sim {

namespace {

constexpr char kTerminator[] = "\r\n";

}  // namespace

LineWriter::LineWriter(Link& link, const SimOptions& options, quint32 seed, QObject* parent)
    : QObject(parent),
      m_link(link),
      m_garbage(options.garbage),
      m_badValues(options.badValues),
      m_split(options.split),
      m_random(seed ^ 0x9a4b3u) {
    // One byte per millisecond, so each byte leaves in a segment of its own.
    m_splitTimer.setInterval(1);
    m_splitTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_splitTimer, &QTimer::timeout, this, &LineWriter::sendNextByte);
}

void LineWriter::sendLines(const QList<QByteArray>& lines) {
    if (lines.isEmpty()) {
        return;
    }
    QByteArray bytes;
    for (const QByteArray& line : lines) {
        bytes.append(line).append(kTerminator);
    }
    sendBlock(bytes);
}

void LineWriter::sendBlock(const QByteArray& bytes) {
    const QByteArray block = m_badValues ? withBadValues(bytes) : bytes;
    push(m_garbage ? garbageLine() + block : block);
}

void LineWriter::sendBinary() {
    // A boot loader's frame: no line terminator, and the first byte far above any letter.
    QByteArray frame(1, '\xFF');
    const int length = static_cast<int>(m_random.bounded(4, 12));
    for (int i = 0; i < length; ++i) {
        frame.append(static_cast<char>(m_random.bounded(0x80, 0xFF)));
    }
    push(frame);
}

QByteArray LineWriter::garbageLine() {
    // Starts with a character no protocol line starts with and ends with a byte above 0x7F, so it
    // can pass neither for an answer nor for a version line; CR and LF never occur inside.
    QByteArray line(1, '#');
    const int length = static_cast<int>(m_random.bounded(6, 40));
    for (int i = 0; i < length; ++i) {
        char c = static_cast<char>(m_random.bounded(1, 256));
        if (c == '\r' || c == '\n') {
            c = '?';
        }
        line.append(c);
    }
    line.append(static_cast<char>(m_random.bounded(0x80, 0x100)));
    return line + kTerminator;
}

void LineWriter::push(const QByteArray& bytes) {
    if (!m_split) {
        m_link.write(bytes);
        return;
    }
    m_queue.append(bytes);
    if (!m_splitTimer.isActive()) {
        m_splitTimer.start();
    }
}

void LineWriter::sendNextByte() {
    if (m_queueHead < m_queue.size()) {
        m_link.write(m_queue.mid(m_queueHead, 1));
        ++m_queueHead;
    }
    if (m_queueHead >= m_queue.size()) {
        m_queue.clear();
        m_queueHead = 0;
        m_splitTimer.stop();
        if (m_closeWhenDrained) {
            m_link.close();
        }
    }
}

qint64 LineWriter::backlog() const {
    return m_link.pendingBytes() + (m_queue.size() - m_queueHead);
}

void LineWriter::closeWhenDrained() {
    if (m_split && m_splitTimer.isActive()) {
        m_closeWhenDrained = true;
    } else {
        m_link.close();
    }
}

}  // namespace tagbench::sim
