/*
 * Turns each line of the dialogue into one JSON object and writes it through two buffers. Until
 * the header is out, lines gather in m_held; from then on they go to m_out, which flushOut()
 * empties when it is large enough, when the timer fires or when the trace closes. m_headerWritten
 * selects the buffer and keeps the header to one per trace. A failed write closes the file inside
 * flushOut(), so the methods test m_file.isOpen() instead of passing errors up.
 */
#include "services/console/protocol_trace_writer.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QSignalBlocker>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "device/line_tap.h"
#include "rfid/system_error_text.h"
#include "services/connection/device_connector.h"
#include "services/console/secret_mask.h"

namespace tagbench::services {

Q_LOGGING_CATEGORY(lcTrace, "tagbench.trace")

namespace {

// A crash or a pulled plug loses at most this much of the trace.
constexpr int kFlushMs = 1000;

// A missing value becomes JSON null, which keeps it distinct from an empty string.
nlohmann::ordered_json text(const std::optional<QString>& value) {
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json();
}

QString cannotWrite(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot write the trace file %1: %2").arg(path, reason);
}

// Opens the file for a new trace, its content replaced. A regular file is locked first and
// emptied only once the lock is held, so a trace running into it stays whole. Devices and pipes
// are neither locked nor emptied. The descriptor, or -1 with the reason.
int openExclusive(const QString& path, QString& reason) {
    // O_TRUNC is left out on purpose, as it would empty the file before the lock is known to be
    // free. O_CLOEXEC matters for the lock as well: a program started meanwhile would otherwise
    // inherit the descriptor and keep the file locked after the trace ends.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = rfid::systemErrorText(errno);
        return -1;
    }
    struct stat info {};
    // Asks the descriptor, not the path, so the answer concerns the very file that was opened.
    if (::fstat(fd, &info) != 0) {
        reason = rfid::systemErrorText(errno);
    } else if (S_ISREG(info.st_mode)) {
        // LOCK_NB makes a held lock fail at once instead of blocking the thread. Nothing unlocks
        // explicitly: closing the descriptor releases the lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            reason = errno == EWOULDBLOCK ? QStringLiteral("another trace is being written to it")
                                          : rfid::systemErrorText(errno);
        } else if (::ftruncate(fd, 0) != 0) {
            reason = rfid::systemErrorText(errno);
        }
    }
    // The reason doubles as the failure flag, so the caller must pass it in empty.
    if (!reason.isEmpty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

void appendJsonString(QByteArray& out, const QString& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.append('"');
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u'"' || c == u'\\') {
            out.append('\\').append(static_cast<char>(c));
        } else if (c < 0x20) {
            out.append("\\u00").append(kHex[c >> 4]).append(kHex[c & 0xF]);
        } else if (c < 0x80) {
            out.append(static_cast<char>(c));
        } else if (c < 0x800 && !qc.isSurrogate()) {
            out.append(static_cast<char>(0xC0 | (c >> 6)))
                .append(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.append(QString(qc).toUtf8());
        }
    }
    out.append('"');
}

ProtocolTraceWriter::ProtocolTraceWriter(QString program, QObject* parent)
    : QObject(parent), m_program(std::move(program)) {
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &ProtocolTraceWriter::flushOut);
}

ProtocolTraceWriter::~ProtocolTraceWriter() {
    // Whoever listens may be going away with this object: nothing is reported from here.
    const QSignalBlocker quiet(this);
    // Held and gathered lines live outside m_file, so they must be written before the members are
    // destroyed.
    close();
}

QString ProtocolTraceWriter::open(const QString& path) {
    // Ending the running trace first also releases its lock. Without that, reopening the same file
    // would be refused, since flock() conflicts between two separate opens even within one
    // process.
    close();
    QString reason;
    const int fd = openExclusive(path, reason);
    if (fd < 0) {
        return cannotWrite(path, reason);
    }
    // Unbuffered: the lines are gathered in m_out, so every failed write shows where it happens.
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return cannotWrite(path, m_file.errorString());
    }
    // Set only after success, so after a failed open path() still names the previous trace.
    m_path = path;
    m_out.clear();
    // The "t" values come from this monotonic clock, so setting the system time during a trace
    // does not disturb them; the wall-clock time appears only in the header.
    m_clock.start();
    m_startTime = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    m_headerWritten = false;
    m_held.clear();
    if (m_reader) {
        writeHeader();
    }
    m_flushTimer.start();
    return {};
}

void ProtocolTraceWriter::close() {
    if (!m_file.isOpen()) {
        return;
    }
    m_flushTimer.stop();
    if (!m_headerWritten) {
        // A trace that ends before the reader is known still gets its header, with a null reader,
        // followed by the held lines.
        writeHeader();
    }
    // On failure flushOut() has already closed the file and reported it.
    if (flushOut()) {
        m_file.close();
    }
}

void ProtocolTraceWriter::attach(device::LineTap* tap) {
    connect(tap, &device::LineTap::lineSent, this, &ProtocolTraceWriter::recordSent);
    connect(tap, &device::LineTap::lineReceived, this, &ProtocolTraceWriter::recordReceived);
}

void ProtocolTraceWriter::follow(DeviceConnector& connector) {
    attach(connector.lineTap());
    // The generic device knows the identity only while the connection is being made; it is
    // kept for a trace started later on the same connection.
    connect(&connector, &DeviceConnector::changed, this, [this, &connector] {
        if (connector.connectionState() == DeviceConnectionState::disconnected) {
            // Keeps the next trace from naming a reader that is gone; a header already written
            // stays as it is.
            m_reader.reset();
        } else if (const device::GenericDevice* device = connector.device()) {
            device::DeviceInfo info = device->deviceInfo();
            // The header is written once and cannot be completed later, so an identity still being
            // gathered is not accepted.
            if (info.hardwareName && info.firmwareName && !connector.isIdentifying()) {
                setReader(info);
            }
        }
    });
}

void ProtocolTraceWriter::setReader(const device::DeviceInfo& reader) {
    device::DeviceInfo trimmed = reader;
    for (std::optional<QString>* field :
         {&trimmed.firmwareName, &trimmed.firmwareVersion, &trimmed.hardwareName,
          &trimmed.hardwareVersion, &trimmed.serialNumber}) {
        if (*field) {
            **field = (*field)->trimmed();
        }
    }
    m_reader = trimmed;
    // With the header already out, the new identity only serves the next trace.
    if (m_file.isOpen() && !m_headerWritten) {
        writeHeader();
    }
}

void ProtocolTraceWriter::recordSent(const QString& line) {
    // Masking comes before any buffering, so m_held and m_out receive only the masked text.
    record("tx", maskSecrets(line));
}

void ProtocolTraceWriter::recordReceived(const QString& line) {
    record("rx", maskReceivedSecrets(line));
}

void ProtocolTraceWriter::record(const char* direction, const QString& line) {
    if (!m_file.isOpen()) {
        return;
    }
    // One buffer reused for every line: a streaming inventory passes thousands a second.
    m_line.clear();
    m_line.append("{\"t\": ")
        .append(QByteArray::number(static_cast<double>(m_clock.nsecsElapsed()) / 1e9, 'f', 3))
        .append(", \"dir\": \"")
        .append(direction)
        .append("\", \"line\": ");
    appendJsonString(m_line, line);
    m_line.append("}\n");
    if (m_headerWritten) {
        writeOut(m_line);
        return;
    }
    m_held.append(m_line);
    // Bounds the memory used while no reader identifies itself. Past 1048576 bytes the header goes
    // out with a null reader, and a later setReader() does not change it.
    if (m_held.size() > kMaxHeldBytes) {
        writeHeader();
    }
}

void ProtocolTraceWriter::writeHeader() {
    // ordered_json keeps the keys in the order they are inserted here.
    nlohmann::ordered_json header = nlohmann::ordered_json::object();
    header["program"] = m_program.toStdString();
    header["version"] = TAGBENCH_VERSION;
    header["start"] = m_startTime.toStdString();
    if (m_reader) {
        nlohmann::ordered_json reader = nlohmann::ordered_json::object();
        reader["firmwareName"] = text(m_reader->firmwareName);
        reader["firmwareVersion"] = text(m_reader->firmwareVersion);
        reader["hardwareName"] = text(m_reader->hardwareName);
        reader["hardwareVersion"] = text(m_reader->hardwareVersion);
        reader["serialNumber"] = text(m_reader->serialNumber);
        header["reader"] = reader;
    } else {
        header["reader"] = nullptr;
    }
    m_headerWritten = true;
    // An indent of -1 keeps the header on one line, as the format needs. The replace handler
    // substitutes invalid UTF-8, where the default one would throw.
    writeOut(QByteArray::fromStdString(
                 header.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
             '\n');
    writeOut(m_held);
    m_held.clear();
    m_held.squeeze();
}

void ProtocolTraceWriter::writeOut(const QByteArray& bytes) {
    // A header whose write failed is followed by nothing.
    if (!m_file.isOpen()) {
        return;
    }
    m_out.append(bytes);
    // Tested after appending, so a write is never cut off in the middle of a line by this limit; a
    // single write can exceed 65536 bytes.
    if (m_out.size() >= kWriteBytes) {
        flushOut();
    }
}

bool ProtocolTraceWriter::flushOut() {
    if (!m_file.isOpen()) {
        return false;
    }
    // Comparing with the full size catches a short write as well as an outright error.
    if (m_out.isEmpty() || m_file.write(m_out) == m_out.size()) {
        m_out.clear();
        return true;
    }
    QString reason = m_file.errorString();
    // A short write may leave no error set, so the message needs a reason of its own.
    if (reason.isEmpty() || m_file.error() == QFileDevice::NoError) {
        reason = QStringLiteral("the line was written only in part");
    }
    const QString problem =
        QStringLiteral("Writing the trace file %1 failed: %2; the trace is closed")
            .arg(m_path, reason);
    // The message is built before close(), which can clear the file's error. All state is reset
    // before failed() is emitted, so a slot sees a closed trace and may open a new one. Later
    // flushes stop at the check above, which keeps the report to one per trace.
    m_flushTimer.stop();
    m_file.close();
    m_out.clear();
    m_out.squeeze();
    m_held.clear();
    m_held.squeeze();
    qCWarning(lcTrace).noquote() << problem;
    emit failed(problem);
    return false;
}

}  // namespace tagbench::services
