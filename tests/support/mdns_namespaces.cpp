/*
 * Builds a small virtual network with the ip tool, then runs an Avahi daemon in one namespace and
 * a Python announcer in the other. The constructor makes the namespaces and the link,
 * startDaemon() and announce() each launch a child process and wait for it to print ready, and the
 * destructor ends the children before it deletes the namespaces. Failures travel as texts, and an
 * empty string means success. A child runs until its standard input closes, so closing that pipe
 * is the normal way to end it.
 */
#include "support/mdns_namespaces.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace tagbench::test {

namespace {

constexpr int kStartTimeoutMs = 15000;
constexpr const char* kClientAddress = "10.231.7.1/24";
constexpr const char* kReaderPrefix = "/24";
constexpr const char* kPython = "/usr/bin/python3";

// Runs on the client side as PID 1 of its own namespace: when it ends, the kernel ends the bus
// and the daemon with it. It ends when the test closes its input (or dies).
const char* const kDaemonScript = R"(
mount -t tmpfs tagbench-run /run || exit 1
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$1"
dbus-daemon --system --address="$DBUS_SYSTEM_BUS_ADDRESS" --fork --nopidfile || exit 1
avahi-daemon -D --no-drop-root --no-chroot --no-rlimits || exit 1
dbus-send --system --print-reply --dest=org.freedesktop.Avahi / \
    org.freedesktop.Avahi.Server.GetState >/dev/null || exit 1
echo ready
read -r _
)";

// Announces the services given as JSON and keeps them up until its input closes.
const char* const kAnnouncerScript = R"(
import asyncio, json, socket, sys
from zeroconf import IPVersion, ServiceInfo
from zeroconf.asyncio import AsyncZeroconf

async def main():
    address, services = sys.argv[1], json.loads(sys.argv[2])
    zc = AsyncZeroconf(interfaces=[address], ip_version=IPVersion.V4Only)
    kind = "_orvanto-ascii._tcp.local."
    infos = [ServiceInfo(kind, s["instance"] + "." + kind, port=s["port"],
                         server=s["host"] + ".local.",
                         addresses=[socket.inet_aton(address)] if s["withAddress"] else [])
             for s in services]
    broadcasts = [await zc.async_register_service(i, cooperating_responders=True) for i in infos]
    print("ready", flush=True)
    await asyncio.gather(*broadcasts)
    await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)
    await zc.async_close()

asyncio.run(main())
)";

}  // namespace

QString MdnsNamespaces::unavailableReason() {
    if (geteuid() != 0) {
        return QStringLiteral("creating network namespaces needs root");
    }
    // The sbin folders are searched as a second try, because PATH may lack them even for root.
    for (const char* tool : {"ip", "unshare", "dbus-daemon", "dbus-send", "avahi-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty() &&
            QStandardPaths::findExecutable(QString::fromLatin1(tool),
                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                .isEmpty()) {
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
        }
    }
    if (!QFileInfo::exists(QLatin1String(kPython))) {
        return QStringLiteral("%1 is not installed").arg(QLatin1String(kPython));
    }
    return {};
}

QString MdnsNamespaces::run(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ip"), arguments);
    // A failed start, a timeout of 10 seconds, a crash and a nonzero exit code all count as
    // errors. Merged channels bring what ip wrote to stderr into the returned text.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return QStringLiteral("ip %1: %2")
            .arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()).trimmed());
    }
    return {};
}

MdnsNamespaces::MdnsNamespaces() {
    const QString id = QString::number(QCoreApplication::applicationPid());
    m_clientNamespace = QStringLiteral("tagbench-mdns-%1-c").arg(id);
    m_readerNamespace = QStringLiteral("tagbench-mdns-%1-r").arg(id);
    // Linux allows 15 characters in an interface name, so at most eight digits of the process id
    // are used: 3 + 8 + 1 = 12. Process id 4321 gives tbm4321c and tbm4321r.
    const QString clientLink = QStringLiteral("tbm%1c").arg(id.right(8));
    const QString readerLink = QStringLiteral("tbm%1r").arg(id.right(8));

    // Leaves setupError() empty, so a caller has to ask unavailableReason() as well before using
    // the object.
    if (!unavailableReason().isEmpty()) {
        return;
    }
    if (const QString error = run({"netns", "add", m_clientNamespace}); !error.isEmpty()) {
        m_setupError = QStringLiteral("cannot create network namespaces: ") + error;
        return;
    }
    // Set right after the namespace exists, so that the destructor removes it even when a later
    // step fails.
    m_clientMade = true;
    if (const QString error = run({"netns", "add", m_readerNamespace}); !error.isEmpty()) {
        m_setupError = QStringLiteral("cannot create network namespaces: ") + error;
        return;
    }
    m_readerMade = true;
    const QString reader = QLatin1String(readerAddress) + QLatin1String(kReaderPrefix);
    // The order matters: the veth pair is created in the current namespace and each end is then
    // moved. Addresses and the up state come after the move, because an interface loses them when
    // it changes namespace.
    const QList<QStringList> steps = {
        {"link", "add", clientLink, "type", "veth", "peer", "name", readerLink},
        {"link", "set", clientLink, "netns", m_clientNamespace},
        {"link", "set", readerLink, "netns", m_readerNamespace},
        {"-n", m_clientNamespace, "addr", "add", kClientAddress, "dev", clientLink},
        {"-n", m_readerNamespace, "addr", "add", reader, "dev", readerLink},
        {"-n", m_clientNamespace, "link", "set", clientLink, "up"},
        {"-n", m_readerNamespace, "link", "set", readerLink, "up"},
        {"-n", m_clientNamespace, "link", "set", "lo", "up"},
        {"-n", m_readerNamespace, "link", "set", "lo", "up"},
    };
    for (const QStringList& step : steps) {
        if (const QString error = run(step); !error.isEmpty()) {
            m_setupError = QStringLiteral("cannot join the network namespaces: ") + error;
            return;
        }
    }
}

MdnsNamespaces::~MdnsNamespaces() {
    // The children go first, since a process still running inside a namespace keeps it alive after
    // its name is deleted.
    stop(m_announcer);
    stop(m_daemon);
    // Deleting a namespace also removes its end of the veth pair, and with it the other end.
    if (m_readerMade) {
        run({"netns", "del", m_readerNamespace});
    }
    if (m_clientMade) {
        run({"netns", "del", m_clientNamespace});
    }
}

void MdnsNamespaces::stop(std::unique_ptr<QProcess>& process) {
    if (!process) {
        return;
    }
    // End of input lets the shell's read or the announcer's stdin.read return, so the child can
    // finish by itself. It is killed only if it is still running after 3 seconds.
    process->closeWriteChannel();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
    process.reset();
}

QByteArray MdnsNamespaces::busAddress() const {
    // Has to name the same file that startDaemon() passes to the script. A socket with a file path
    // is found through the file system, so the test process can connect from outside the client's
    // network namespace.
    return QByteArray("unix:path=") + m_folder.filePath(QStringLiteral("bus")).toUtf8();
}

QString MdnsNamespaces::waitForReady(QProcess& process, const char* what) {
    QElapsedTimer clock;
    clock.start();
    if (!process.waitForStarted(kStartTimeoutMs)) {
        return QStringLiteral("%1 did not start: %2")
            .arg(QLatin1String(what), process.errorString());
    }
    // Output is gathered across reads because the word ready and its newline may arrive in
    // separate pieces.
    QByteArray output;
    while (!output.contains("ready\n")) {
        // The clock also covers the process start: if 4000 ms have passed, 11000 ms are left. The
        // check for zero or less matters because waitForReadyRead(-1) would wait without limit.
        const qint64 left = kStartTimeoutMs - clock.elapsed();
        if (left <= 0 || !process.waitForReadyRead(int(left))) {
            output += process.readAll();
            return QStringLiteral("%1 did not get ready: %2")
                .arg(QLatin1String(what), QString::fromLocal8Bit(output).trimmed());
        }
        output += process.readAll();
    }
    return {};
}

QString MdnsNamespaces::startDaemon() {
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    // The second "sh" becomes $0 of the script, which makes the bus path $1. With --kill-child,
    // killing unshare also kills the forked shell, and as that shell is PID 1 its namespace ends
    // with it.
    m_daemon->start(QStringLiteral("ip"),
                    {"netns", "exec", m_clientNamespace, "unshare", "--mount", "--pid", "--fork",
                     "--kill-child", "sh", "-c", kDaemonScript, "sh",
                     m_folder.filePath(QStringLiteral("bus"))});
    return waitForReady(*m_daemon, "the Avahi daemon");
}

QString MdnsNamespaces::announce(const QList<AnnouncedService>& services) {
    QJsonArray list;
    for (const AnnouncedService& s : services) {
        // The keys must match those the Python script reads. A service with withAddress false gets
        // an empty address list there.
        list.append(QJsonObject{{"instance", s.instance},
                                {"port", s.port},
                                {"host", s.host},
                                {"withAddress", s.withAddress}});
    }
    m_announcer = std::make_unique<QProcess>();
    m_announcer->setProcessChannelMode(QProcess::MergedChannels);
    m_announcer->start(
        QStringLiteral("ip"),
        {"netns", "exec", m_readerNamespace, kPython, "-c", kAnnouncerScript, readerAddress,
         QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))});
    return waitForReady(*m_announcer, "the mDNS announcer");
}

}  // namespace tagbench::test
