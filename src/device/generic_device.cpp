/*
 * Runs a timed question-and-answer exchange over a borrowed transport to learn a device's
 * firmware, hardware and serial number. Received chunks pass through the splitter to onLine(),
 * which holds a line while paused or else delivers it to the raw listener and, during
 * identification, to a byte buffer. Two activities interleave on the event loop: identify() sends
 * a frame and sleeps, while the turn timer drains the buffer and sets the flags and names that
 * identify() reads after each sleep to choose its next probe. Lines arrive only after connect()
 * has succeeded, as it makes the subscriptions.
 */
#include "device/generic_device.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <chrono>
#include <cstdio>
#include <utility>

#include <qcoro/qcorotimer.h>

namespace tagbench::device {

Q_LOGGING_CATEGORY(lcGenericDevice, "tagbench.device.generic")

namespace {

// Bytes above 'z' never start a text line; the boot loader answers in binary.
constexpr unsigned char kHighestTextByte = 122;

void printConsoleLine(const QString& line) {
    std::fputs(line.toLocal8Bit().append('\n').constData(), stdout);
    // Flushed so that the line shows at once even when stdout is a buffered pipe or file.
    std::fflush(stdout);
}

const QRegularExpression& versionLinePattern() {
    // Built on the first call and reused. The first group may be empty, so the four closing digits
    // decide: "ABC 0100" matches, "OK" does not.
    static const QRegularExpression pattern(QStringLiteral("^([a-zA-Z0-9]*).*([0-9]{4})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

}  // namespace

// Checked in order against the start of each trimmed line; the first match decides. The
// four-digit groups are the CRC of the ASCII-family frames, which are sent as fixed texts.
const GenericDevice::LineRule GenericDevice::kLineRules[] = {
    {"BCN", LineAction::ignore, nullptr},
    {"IVF", LineAction::ignore, nullptr},
    {"CCE C095", LineAction::reply, "COF 4F5E\r"},
    {"DNS A98A", LineAction::reply, "COF 4F5E\r"},
    {"DNS", LineAction::ignore, nullptr},
    {"UPA", LineAction::ignore, nullptr},
    {"UCO", LineAction::ignore, nullptr},
    {"NCM", LineAction::ignore, nullptr},
    {"HBT", LineAction::ignore, nullptr},
    {"ERROR", LineAction::errorSeen, nullptr},
    {"RFW", LineAction::firmware, nullptr},
    {"RHW", LineAction::hardware, nullptr},
    // Running continuous inventories are stopped; +CINVR must be tested before +CINV.
    {"+CINVR", LineAction::reply, "AT+BINVR\r"},
    {"+CINV", LineAction::reply, "AT+BINV\r"},
    {"+CMINV", LineAction::reply, "AT+BINV\r"},
    {"+SW", LineAction::firmware, "Got ATI FW: "},
    {"+HW", LineAction::hardware, "Got ATI HW: "},
    {"+SERIAL", LineAction::serialNumber, nullptr},
    {"BTL", LineAction::bootLoader, nullptr},
};

GenericDevice::GenericDevice(CommInterface* transport, QObject* parent)
    : QObject(parent),
      m_transport(transport),
      m_splitter([this](const QString& line) { onLine(line); }) {
    // Single shot, so turns go on only as long as runTurn() arms the timer again.
    m_turnTimer.setSingleShot(true);
    QObject::connect(&m_turnTimer, &QTimer::timeout, this, &GenericDevice::runTurn);
}

GenericDevice::~GenericDevice() {
    // The transport is borrowed and may live on, so its signals are cut before the members their
    // handlers use are destroyed.
    QObject::disconnect(m_bytesSubscription);
    QObject::disconnect(m_errorSubscription);
}

QCoro::Task<bool> GenericDevice::connect(ErrorCallback onError, LineListener rawLineListener) {
    const bool connected = co_await m_transport->connect(std::move(onError));
    if (!connected) {
        qCWarning(lcGenericDevice) << "Could not open the transport of the device";
        co_return false;
    }
    m_rawLineListener = std::move(rawLineListener);
    // A repeated connect() would otherwise keep the earlier subscription and feed each chunk
    // twice. The reset and the clearing below drop what an earlier link left behind.
    QObject::disconnect(m_bytesSubscription);
    QObject::disconnect(m_errorSubscription);
    m_splitter.reset();
    m_heldLines.clear();
    m_paused = false;
    m_bytesSubscription =
        QObject::connect(m_transport, &CommInterface::bytesReceived, this,
                         [this](const QByteArray& chunk) { m_splitter.feed(chunk); });
    m_errorSubscription = QObject::connect(m_transport, &CommInterface::receiveError, this,
                                           &GenericDevice::handleError);
    m_subscribed = true;
    if (!m_rawLineListener) {
        pauseLines();
    }
    co_return true;
}

QCoro::Task<void> GenericDevice::disconnect() {
    try {
        co_await m_transport->disconnect();
        resumeLines();
        QObject::disconnect(m_bytesSubscription);
        QObject::disconnect(m_errorSubscription);
        // identify() may still be waiting in a probe at this point; the cleared flag keeps it from
        // pausing the lines again when it ends.
        m_subscribed = false;
    } catch (const std::exception& e) {
        qCWarning(lcGenericDevice) << "Disconnecting the device failed:" << e.what();
    } catch (...) {
        qCWarning(lcGenericDevice) << "Disconnecting the device failed";
    }
}

void GenericDevice::handleError(const CommError& error) {
    qCWarning(lcGenericDevice).noquote() << "Error on the line stream:" << error.toString();
}

bool GenericDevice::sendRawCmd(const QByteArray& bytes) {
    try {
        // The tap notes a frame only if the transport accepted it. An exception from either of
        // them becomes false.
        const bool written = m_transport->write(bytes);
        if (LineTap* tap = m_transport->lineTap(); tap && written) {
            tap->noteSentBytes(bytes);
        }
        return written;
    } catch (...) {
        return false;
    }
}

DeviceInfo GenericDevice::deviceInfo() const {
    return DeviceInfo{m_firmwareName, m_firmwareVersion, m_hardwareName, m_hardwareVersion,
                      m_serialNumber};
}

void GenericDevice::onLine(const QString& line) {
    // The tap comes before the pause check, so it sees a line on arrival even when delivery is
    // held back.
    if (LineTap* tap = m_transport->lineTap()) {
        tap->noteReceived(line);
    }
    if (m_paused) {
        m_heldLines.append(line);
        return;
    }
    deliver(line);
}

void GenericDevice::deliver(const QString& line) {
    if (m_rawLineListener) {
        m_rawLineListener(line);
    }
    // The splitter has removed the terminator; a CR is put back so that runTurn() can find where
    // the line ends.
    if (m_identificationListening) {
        m_buffer.append(line.toLatin1());
        m_buffer.append('\r');
    }
}

void GenericDevice::pauseLines() {
    m_paused = true;
}

void GenericDevice::resumeLines() {
    m_paused = false;
    // Each line leaves the queue before it is delivered and the flag is tested again every round,
    // so a pause set during delivery keeps the remaining lines in order.
    while (!m_paused && !m_heldLines.isEmpty()) {
        deliver(m_heldLines.takeFirst());
    }
}

bool GenericDevice::linkOpen() const {
    return m_transport->isConnected();
}

QCoro::Task<void> GenericDevice::probe(const char* frame, int waitMs) {
    // The write result is not used: a frame that could not be sent simply brings no answer. The
    // sleep below gives control to the event loop, where chunks are received and runTurn() works
    // on them.
    sendRawCmd(QByteArray(frame));
    co_await QCoro::sleepFor(std::chrono::milliseconds(waitMs));
}

// Each guard reads what runTurn() stored during the preceding waits, so early answers shorten the
// dialogue. On an open link that stays silent all eight probes are sent, which at the default pace
// takes about 4 * 150 + 4 * 400 = 2200 ms.
QCoro::Task<bool> GenericDevice::identify() {
    printConsoleLine(QStringLiteral("Trying to guess DUT type..."));
    m_identifying = true;
    m_bootLoaderReported = false;
    m_answeredRules.clear();
    // The listener goes in before held lines are released, so they take part in identification.
    m_identificationListening = true;
    // Remembered here because resumeLines() clears the flag; a device that was holding its lines
    // returns to holding them at the end.
    const bool pauseAtEnd = m_paused;
    if (m_paused) {
        resumeLines();
    }
    // This turn cannot run before the coroutine suspends, which first happens in the wait of a
    // probe.
    scheduleTurn(0);

    // A link closed meanwhile (a disconnect, the program ending) gets no further probes.
    if (!m_bootLoaderSeen && linkOpen()) {
        co_await probe("WAK 5E70\r", m_pace.wakeWaitMs);
        // Once an ERROR line has been seen, the remaining wake-up frames are skipped and the
        // queries follow directly.
        if (!m_errorSeen && linkOpen()) {
            co_await probe("WAK\r", m_pace.wakeWaitMs);
        }
        if (!m_errorSeen && linkOpen()) {
            co_await probe("BRK 9977\r", m_pace.wakeWaitMs);
        }
        if (!m_errorSeen && linkOpen()) {
            co_await probe("BRK\r", m_pace.wakeWaitMs);
        }
        if (!m_firmwareName && !m_hardwareName && linkOpen()) {
            co_await probe("ATI\r", m_pace.queryWaitMs);
        }
        if (!m_firmwareName && linkOpen()) {
            // An answer that matches no line rule goes to applyVersionLine(), which tells firmware
            // from hardware only by these two flags. They must therefore be set before the query
            // is sent.
            m_expectFirmware = true;
            m_expectHardware = false;
            co_await probe("RFW\r", m_pace.queryWaitMs);
        }
        if (!m_hardwareName && linkOpen()) {
            m_expectFirmware = false;
            m_expectHardware = true;
            co_await probe("RHW\r", m_pace.queryWaitMs);
        }
        if (!m_firmwareName && !m_hardwareName && linkOpen()) {
            m_expectFirmware = true;
            m_expectHardware = true;
            co_await probe("REV\r", m_pace.queryWaitMs);
        }
    }

    const bool identified =
        m_firmwareName && m_firmwareVersion && m_hardwareName && m_hardwareVersion;
    m_identifying = false;
    m_turnTimer.stop();
    m_identificationListening = false;
    if (pauseAtEnd && m_subscribed) {
        pauseLines();
    }
    co_return identified;
}

void GenericDevice::scheduleTurn(int delayMs) {
    // Starting a running timer restarts it, so at most one turn is pending.
    m_turnTimer.start(delayMs);
}

// Lines that match a rule are handled back to back within one turn. A line without a rule ends the
// turn after its version check, and an empty buffer is looked at again after the idle delay.
void GenericDevice::runTurn() {
    while (m_identifying) {
        if (m_buffer.isEmpty()) {
            scheduleTurn(m_pace.idleTurnMs);
            return;
        }
        // The cast matters where char is signed: byte 0x80 would compare as -128 and never exceed
        // 122.
        if (static_cast<unsigned char>(m_buffer.front()) > kHighestTextByte) {
            m_bootLoaderSeen = true;
            if (!m_bootLoaderReported) {
                m_bootLoaderReported = true;
                printConsoleLine(QStringLiteral("got binary answer - device probably in BL"));
            }
        }
        const qsizetype cr = m_buffer.indexOf('\r');
        const qsizetype lf = m_buffer.indexOf('\n');
        if (cr < 0 && lf < 0) {
            scheduleTurn(m_pace.idleTurnMs);
            return;
        }
        // The earlier terminator ends the line, and -1 for an absent one must not win the minimum.
        // For "RFW\r" cr is 3 and lf is -1, so end is 3 and four bytes leave the buffer.
        const qsizetype end = (cr < 0) ? lf : (lf < 0) ? cr : std::min(cr, lf);
        const QString line = QString::fromLatin1(m_buffer.left(end + 1)).trimmed();
        m_buffer.remove(0, end + 1);

        const LineRule* rule = nullptr;
        for (const LineRule& candidate : kLineRules) {
            if (line.startsWith(QLatin1String(candidate.prefix))) {
                rule = &candidate;
                break;
            }
        }
        if (rule) {
            applyRule(*rule, line);
            continue;
        }
        applyVersionLine(line);
        scheduleTurn(m_pace.lineTurnMs);
        return;
    }
}

void GenericDevice::applyRule(const LineRule& rule, const QString& line) {
    const QStringList parts = line.split(QLatin1Char(' '));
    switch (rule.action) {
        case LineAction::ignore:
            break;
        case LineAction::reply:
            // The address of the table entry is the key, so two rules that send the same frame,
            // such as "CCE C095" and "DNS A98A", each get their own single answer.
            if (!m_answeredRules.contains(&rule)) {
                m_answeredRules.insert(&rule);
                sendRawCmd(QByteArray(rule.argument));
            }
            break;
        case LineAction::errorSeen:
            m_errorSeen = true;
            break;
        case LineAction::bootLoader:
            m_bootLoaderSeen = true;
            break;
        case LineAction::firmware:
        case LineAction::hardware: {
            if (rule.argument) {
                printConsoleLine(QLatin1String(rule.argument) + line);
            }
            // Without a second part there is no name to take, and the values found earlier stay.
            if (parts.size() < 2) {
                break;
            }
            // "RFW ABC 0100" gives the name "ABC" and the version "0100". Parts between the second
            // and the last are passed over.
            const bool firmware = rule.action == LineAction::firmware;
            (firmware ? m_firmwareName : m_hardwareName) = parts.at(1);
            (firmware ? m_firmwareVersion : m_hardwareVersion) = parts.last();
            break;
        }
        case LineAction::serialNumber:
            if (parts.size() >= 2) {
                m_serialNumber = parts.at(1);
            }
            break;
    }
}

void GenericDevice::applyVersionLine(const QString& line) {
    if (line.isEmpty() || !versionLinePattern().match(line).hasMatch()) {
        return;
    }
    const QStringList parts = line.split(QLatin1Char(' '));
    const QString& first = parts.first();
    const QString& last = parts.last();
    // With neither flag set the line changes nothing.
    if (m_expectFirmware && m_expectHardware) {
        // An answer to REV carries both versions in its last part: hardware first.
        m_firmwareName = first;
        m_hardwareName = first;
        // For "ABC 01000203" the hardware version is "0100" and the firmware version "0203"; both
        // names become "ABC".
        m_hardwareVersion = last.left(4);
        m_firmwareVersion = last.mid(4);
    } else if (m_expectFirmware) {
        m_firmwareName = first;
        m_firmwareVersion = last;
    } else if (m_expectHardware) {
        m_hardwareName = first;
        m_hardwareVersion = last;
    }
}

}  // namespace tagbench::device
