#pragma once

#include <QObject>
#include <QString>

namespace tagbench::device {

// Where every line between the program and the reader passes, both ways: the identification
// dialogue and the reader's commands, answers and events alike. Listeners are connected
// directly and must be quick: continuous inventories pass thousands of lines a second through
// here. A line is the text without its terminator, one character per byte.
class LineTap final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void noteSent(const QString& line) { emit lineSent(line); }
    void noteReceived(const QString& line) { emit lineReceived(line); }
    // Sent bytes as a line: the trailing CR and LF are not part of it.
    void noteSentBytes(const QByteArray& bytes);

signals:
    void lineSent(const QString& line);
    void lineReceived(const QString& line);
};

}  // namespace tagbench::device
