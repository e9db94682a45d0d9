#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "device/comm/comm_interface.h"
#include "device/device_info.h"
#include "device/line_splitter.h"

namespace tagbench::device {

// A device whose type is not known yet. It streams raw lines from the moment it is connected and
// runs the identification dialogue, which works with both command families of the maker's
// readers (AT commands and the older three-letter ASCII commands). It borrows its transport.
class GenericDevice : public QObject {
    Q_OBJECT
public:
    using LineListener = std::function<void(const QString& line)>;
    // The dialogue's waits: after each wake-up and each query, and between turns of the line
    // queue when it is idle and while it delivers.
    struct Pace {
        int wakeWaitMs = 150;
        int queryWaitMs = 400;
        int idleTurnMs = 10;
        int lineTurnMs = 5;
    };

    explicit GenericDevice(CommInterface* transport, QObject* parent = nullptr);
    ~GenericDevice() override;

    // Opens the transport. Without a raw line listener the lines are held until identify().
    QCoro::Task<bool> connect(ErrorCallback onError = {}, LineListener rawLineListener = {});
    // Never throws.
    QCoro::Task<void> disconnect();
    // True when firmware name and version and hardware name and version are all known.
    QCoro::Task<bool> identify();
    DeviceInfo deviceInfo() const;
    bool sendRawCmd(const QByteArray& bytes);
    void handleError(const CommError& error);

    CommInterface* transport() const { return m_transport; }
    // A device that answers at once (a test's or a fuzzer's) needs no real waits.
    void setPace(const Pace& pace) { m_pace = pace; }
    bool isIdentifying() const { return m_identifying; }

private:
    enum class LineAction {
        ignore,
        reply,
        errorSeen,
        firmware,
        hardware,
        serialNumber,
        bootLoader
    };
    struct LineRule {
        const char* prefix;
        LineAction action;
        // The frame to send for reply, the console prefix for firmware and hardware.
        const char* argument;
    };
    static const LineRule kLineRules[];

    void onLine(const QString& line);
    void deliver(const QString& line);
    void pauseLines();
    void resumeLines();
    void scheduleTurn(int delayMs);
    void runTurn();
    void applyRule(const LineRule& rule, const QString& line);
    void applyVersionLine(const QString& line);
    bool linkOpen() const;
    QCoro::Task<void> probe(const char* frame, int waitMs);

    CommInterface* m_transport;
    Pace m_pace;
    LineSplitter m_splitter;
    QMetaObject::Connection m_bytesSubscription;
    QMetaObject::Connection m_errorSubscription;
    bool m_subscribed = false;
    bool m_paused = false;
    QStringList m_heldLines;
    LineListener m_rawLineListener;
    bool m_identificationListening = false;

    QByteArray m_buffer;
    // Reply rules that have answered in this identification: each answers once, however many of
    // its lines a reader streams (a running inventory sends thousands a second).
    QSet<const LineRule*> m_answeredRules;
    QTimer m_turnTimer;
    bool m_expectFirmware = false;
    bool m_expectHardware = false;
    bool m_identifying = false;
    bool m_bootLoaderSeen = false;
    bool m_bootLoaderReported = false;
    bool m_errorSeen = false;

    std::optional<QString> m_firmwareName;
    std::optional<QString> m_hardwareName;
    std::optional<QString> m_firmwareVersion;
    std::optional<QString> m_hardwareVersion;
    std::optional<QString> m_serialNumber;
};

}  // namespace tagbench::device
