#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "device/device_info.h"

namespace tagbench::device {
class LineTap;
}  // namespace tagbench::device

namespace tagbench::services {

class DeviceConnector;

// Writes the dialogue with the reader to a file as JSON lines:
//   {"t": <seconds since the trace began>, "dir": "tx" | "rx", "line": "<text>"}
// The first object names the program, its version, the wall-clock start and the reader (null
// until known). Until the reader is known the lines are held, so that this object can come
// first; they are written once the reader identified itself, the held lines grow too many, or
// the trace ends. Passwords and keys in sent commands are masked (maskSecrets).
// The operator names the file, so a symlink there is followed (a trace to /dev/stdout works). A
// regular file is locked while its trace runs: a second trace into it, from this program or
// another, is refused instead of interleaving with the first. A write that fails (a full disk)
// closes the trace and is reported once through failed().
class ProtocolTraceWriter final : public QObject {
    Q_OBJECT
public:
    explicit ProtocolTraceWriter(QString program, QObject* parent = nullptr);
    ~ProtocolTraceWriter() override;

    // Starts a new trace in that file (replacing it); the error text on failure, empty on success.
    // A file another trace is being written to is left as it is.
    QString open(const QString& path);
    // Writes what is held and closes the file; a write that fails here is reported by failed().
    // Nothing happens without an open trace.
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    // The file of the trace running or last run.
    QString path() const { return m_path; }

    // Records the lines of that tap while a trace is open.
    void attach(device::LineTap* tap);
    // Records the connector's lines and takes the reader's identity from its identification,
    // also for a trace started later while that reader stays connected.
    void follow(DeviceConnector& connector);
    // The reader the header names; kept for the next trace when none is open.
    void setReader(const device::DeviceInfo& reader);

    void recordSent(const QString& line);
    void recordReceived(const QString& line);

    // Held lines beyond this many bytes are written without waiting for the reader.
    static constexpr qsizetype kMaxHeldBytes = 1 << 20;
    // Lines are gathered up to this many bytes, or for the flush interval, between writes.
    static constexpr qsizetype kWriteBytes = 64 << 10;

signals:
    // Writing the trace failed and the trace is closed; the text names the file and the reason.
    void failed(const QString& problem);

private:
    void record(const char* direction, const QString& line);
    void writeHeader();
    void writeOut(const QByteArray& bytes);
    // Writes what is gathered; false once the trace is closed, by this failure or an earlier one.
    bool flushOut();

    QString m_program;
    QString m_path;
    QFile m_file;
    QByteArray m_out;
    QElapsedTimer m_clock;
    QString m_startTime;
    std::optional<device::DeviceInfo> m_reader;
    bool m_headerWritten = false;
    QByteArray m_held;
    QByteArray m_line;
    QTimer m_flushTimer;
};

// One JSON string literal (quotes included) for a line of characters 0 to 255 and beyond,
// encoded as UTF-8 with the control characters escaped.
void appendJsonString(QByteArray& out, const QString& text);

}  // namespace tagbench::services
