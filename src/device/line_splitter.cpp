/*
 * Cuts a byte stream into lines, carrying its state from one feed() to the next. feed() looks for
 * terminators and appendPartial() collects the text before them within the length limit. The
 * handler is called from inside feed(), once per finished line.
 */
#include "device/line_splitter.h"

#include <QLoggingCategory>
#include <utility>

namespace tagbench::device {

Q_LOGGING_CATEGORY(lcLines, "tagbench.device.lines")

LineSplitter::LineSplitter(LineHandler onLine, qsizetype maxLineLength)
    : m_onLine(std::move(onLine)), m_maxLineLength(maxLineLength) {}

void LineSplitter::reset() {
    m_partial.clear();
    m_lastWasCr = false;
    m_discarding = false;
}

void LineSplitter::appendPartial(const char* data, qsizetype size) {
    if (m_discarding) {
        return;
    }
    // Tested before appending, so m_partial never exceeds the limit: with a limit of 10, 8 held
    // bytes and 3 new ones drop the line.
    if (m_partial.size() + size > m_maxLineLength) {
        qCWarning(lcLines) << "Dropping a line longer than" << m_maxLineLength << "bytes";
        m_partial.clear();
        m_discarding = true;
        return;
    }
    m_partial.append(data, size);
}

void LineSplitter::feed(const QByteArray& chunk) {
    const char* data = chunk.constData();
    const qsizetype size = chunk.size();
    if (size == 0) {
        // Nothing arrived: a CR held from the previous chunk still waits for its LF.
        return;
    }
    qsizetype start = 0;
    // For "A\r" followed by "\nB" this LF belongs to the CR already handled; counting it would
    // report an extra empty line.
    if (m_lastWasCr && size > 0 && data[0] == '\n') {
        start = 1;
    }
    m_lastWasCr = false;
    for (qsizetype i = start; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n') {
            continue;
        }
        appendPartial(data + start, i - start);
        // The terminator of an overlong line ends the skipping, so the next line is collected
        // normally.
        if (m_discarding) {
            m_discarding = false;
            m_partial.clear();
        } else {
            // Take the line out before calling the handler: it may feed more bytes.
            const QString line = QString::fromLatin1(m_partial);
            m_partial.clear();
            m_onLine(line);
        }
        if (c == '\r') {
            if (i + 1 < size && data[i + 1] == '\n') {
                ++i;
            } else if (i + 1 == size) {
                m_lastWasCr = true;
            }
        }
        start = i + 1;
    }
    if (start < size) {
        appendPartial(data + start, size - start);
    }
}

}  // namespace tagbench::device
