#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "services/console/protocol_log.h"
#include "services/console/protocol_trace_writer.h"

namespace tagbench::reader {
class Reader;
}  // namespace tagbench::reader

namespace tagbench::services {

class ReaderDeviceConnector;
class SnackBarStateNotifier;

// The service behind the protocol console: the log of the dialogue with the reader, the trace
// file switch and raw commands typed by the operator.
class ProtocolConsole final : public QObject {
    Q_OBJECT
public:
    ProtocolConsole(ReaderDeviceConnector& connector, SnackBarStateNotifier& snackBar,
                    QObject* parent = nullptr);
    ~ProtocolConsole() override;

    ProtocolLog& log() { return m_log; }

    // Starts a trace in that file (replacing it); false, told to the operator, when it cannot.
    // A trace whose write fails later is closed and told to the operator once.
    bool startTrace(const QString& path);
    void stopTrace();
    bool tracing() const { return m_trace.isOpen(); }
    QString tracePath() const { return m_trace.path(); }

    // Sends one line as typed to the connected reader. Its answer shows in the log; failures
    // are told to the operator. Never throws.
    QCoro::Task<void> sendRawCommand(QString command);
    bool sending() const { return m_sending; }
    // Raw commands go to the reader unchecked; the console says so until the first is sent.
    bool rawWarningPending() const { return m_rawWarningPending; }

    static constexpr int kRawCommandTimeoutMs = 5000;

signals:
    void changed();

private:
    ReaderDeviceConnector& m_connector;
    SnackBarStateNotifier& m_snackBar;
    ProtocolLog m_log;
    ProtocolTraceWriter m_trace;
    bool m_sending = false;
    bool m_rawWarningPending = true;
};

}  // namespace tagbench::services
