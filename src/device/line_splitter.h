#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace tagbench::device {

// Turns received byte chunks into text lines: one byte per character (Latin-1), a line ends at
// CR, LF or CR LF (also when the pair is split across chunks), terminators are removed and an
// incomplete line is held until its terminator arrives. A line that grows past maxLineLength
// without ending (a boot loader or a wrong baud rate streaming binary) is dropped whole, so a
// peer can never grow the buffer without bound.
class LineSplitter {
public:
    using LineHandler = std::function<void(const QString& line)>;
    static constexpr qsizetype defaultMaxLineLength = 64 * 1024;

    explicit LineSplitter(LineHandler onLine, qsizetype maxLineLength = defaultMaxLineLength);

    void feed(const QByteArray& chunk);
    // Forgets a held partial line.
    void reset();

private:
    void appendPartial(const char* data, qsizetype size);

    LineHandler m_onLine;
    qsizetype m_maxLineLength;
    QByteArray m_partial;
    bool m_lastWasCr = false;
    bool m_discarding = false;
};

}  // namespace tagbench::device
