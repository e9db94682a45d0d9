/*
 * Replaces the process-wide Qt message handler for the object's lifetime and gathers message texts
 * in one static list, which each new capture empties.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace tagbench::test {

// Collects the messages logged while it lives.
class LogCapture {
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { lines().clear(); }
    // Nested captures must end in reverse order, or a stale handler is put back.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        lines().append(message);
    }

    QtMessageHandler m_previous;
};

}  // namespace tagbench::test
