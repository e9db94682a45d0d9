/*
 * Builds pseudo-terminals that look like USB serial ports to code reading /dev and /sys/class/tty.
 * Control starts before main: prepareProcess() may restart the program with the shim, then enters
 * a private mount namespace and leaves any failure in preparationFailure. The first use of Stage
 * makes the mounts shared by all ports, or keeps the failure text for the rest of the process. A
 * FakeUsbSerialPorts object then adds its ports' files and links to the stage and takes them away
 * when destroyed, while tests talk through the master descriptors.
 */
#include "support/fake_usb_serial_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <termios.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tagbench::test {

namespace {

constexpr const char* shimPath = TAGBENCH_MODEM_IOCTL_SHIM;
// An environment variable outlives execv, so the restarted program can tell that it was already
// restarted and does not loop.
constexpr const char* restartedMarker = "TAGBENCH_FAKE_SERIAL_RESTARTED";

std::string describeErrno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::vector<std::string> ownCommandLine() {
    std::vector<std::string> arguments;
    std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
    if (file == nullptr) {
        return arguments;
    }
    std::string current;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c == '\0') {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(c));
        }
    }
    std::fclose(file);
    return arguments;
}

// Restarts this program with the shim preloaded; returns only when that is impossible.
std::string restartWithShim() {
    if (std::getenv(restartedMarker) != nullptr) {
        return "the modem ioctl shim is not preloaded after a restart";
    }
    const char* preload = std::getenv("LD_PRELOAD");
    // The shim goes first so that its symbols win, and libraries already listed stay behind it
    // after a colon.
    std::string newPreload = shimPath;
    if (preload != nullptr && *preload != '\0') {
        newPreload += std::string(":") + preload;
    }
    std::string asanOptions = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // AddressSanitizer normally refuses to start when another library is loaded ahead of its
    // runtime, as the shim is. A choice already made in ASAN_OPTIONS is left alone.
    if (asanOptions.find("verify_asan_link_order") == std::string::npos) {
        asanOptions += asanOptions.empty() ? "" : ":";
        asanOptions += "verify_asan_link_order=0";
    }
    setenv("LD_PRELOAD", newPreload.c_str(), 1);
    setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
    setenv(restartedMarker, "1", 1);

    std::vector<std::string> arguments = ownCommandLine();
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // Going through /proc/self/exe finds the running binary even when the first argument is a bare
    // or relative name. execv comes back only on failure.
    execv("/proc/self/exe", argv.data());
    return describeErrno("cannot restart with the modem ioctl shim");
}

// Returns empty text on success, else the reason. The shim step precedes the namespace because a
// restart runs this function again from the top.
std::string prepareProcess() {
    if (geteuid() != 0) {
        return "fake serial ports need root (mount namespaces and mounts)";
    }
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, shimPath) == nullptr) {
        return restartWithShim();
    }
    if (unshare(CLONE_NEWNS) != 0) {
        return describeErrno("cannot enter a private mount namespace");
    }
    // A new namespace inherits shared propagation, so without this recursive change the later
    // mounts could spread back to the host.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return describeErrno("cannot make the mounts private");
    }
    return {};
}

// Runs before main, while the process still has a single thread (a mount namespace cannot be
// entered later, once Qt or a test has started threads).
const std::string preparationFailure = prepareProcess();

// The mounts every fake port lives in, made once per process on first use.
class Stage {
public:
    static Stage& instance() {
        static Stage stage;
        return stage;
    }
    const QString& failure() const { return m_failure; }
    // A private scratch folder (a tmpfs of this namespace).
    const QString& base() const { return m_base; }
    QString ttyClassDir() const { return m_base + QStringLiteral("/class-tty"); }

private:
    // After a failed preparation nothing is mounted, since the process may still be in the host's
    // namespace. m_base then stays empty and the destructor has nothing to undo.
    Stage() {
        if (!preparationFailure.empty()) {
            m_failure = QString::fromStdString(preparationFailure);
            return;
        }
        m_failure = QString::fromStdString(build());
    }
    ~Stage() {
        if (!m_base.isEmpty()) {
            const QByteArray base = m_base.toLocal8Bit();
            // Undone in the reverse order of build(). MNT_DETACH does not wait for files still in
            // use, and the folder can be removed once the scratch tmpfs no longer covers it.
            umount2("/sys/class/tty", MNT_DETACH);
            umount2("/dev", MNT_DETACH);
            umount2(base.constData(), MNT_DETACH);
            rmdir(base.constData());
        }
    }

    std::string build() {
        char scratch[] = "/tmp/tagbench-serial-XXXXXX";
        if (mkdtemp(scratch) == nullptr) {
            return describeErrno("cannot make a scratch folder");
        }
        // Set before the first mount, so the destructor also cleans up after a build that stops
        // halfway.
        m_base = QString::fromLocal8Bit(scratch);
        // A tmpfs of our own: nothing made below is visible outside this process.
        if (mount("tmpfs", scratch, "tmpfs", MS_NOSUID, "mode=0755") != 0) {
            return describeErrno("cannot mount a tmpfs for the fake ports");
        }
        const std::string hostDev = std::string(scratch) + "/host-dev";
        const std::string ttyClass = std::string(scratch) + "/class-tty";
        if (mkdir(hostDev.c_str(), 0755) != 0 || mkdir(ttyClass.c_str(), 0755) != 0) {
            return describeErrno("cannot make the fake port folders");
        }
        // Must come before the tmpfs hides /dev. MS_REC brings along the mounts below it, such as
        // /dev/pts, which the pseudo-terminals need.
        if (mount("/dev", hostDev.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            return describeErrno("cannot keep the real /dev at hand");
        }
        if (mount("tmpfs", "/dev", "tmpfs", MS_NOSUID, "mode=0755") != 0) {
            return describeErrno("cannot mount a tmpfs over /dev");
        }
        // The real device nodes stay reachable under their usual names.
        const QDir realDev(QString::fromStdString(hostDev));
        const auto entries = realDev.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                   QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            // A link is recreated with its own target, while a plain entry such as null becomes
            // /dev/null pointing at host-dev/null in the scratch folder.
            const QByteArray target = entry.isSymLink() ? entry.symLinkTarget().toLocal8Bit()
                                                        : entry.absoluteFilePath().toLocal8Bit();
            const QByteArray link = QByteArray("/dev/") + entry.fileName().toLocal8Bit();
            if (symlink(target.constData(), link.constData()) != 0) {
                return describeErrno("cannot link a device node into the new /dev");
            }
        }
        if (mount(ttyClass.c_str(), "/sys/class/tty", nullptr, MS_BIND, nullptr) != 0) {
            return describeErrno("cannot mount the crafted /sys/class/tty");
        }
        return {};
    }

    QString m_failure;
    QString m_base;
};

// The newline imitates sysfs and also means that an empty text still writes one byte, so it counts
// as success.
bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8() + '\n') > 0;
}

// Raw mode stops the terminal layer from echoing, buffering by line or translating bytes, so
// binary data passes unchanged.
void makeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(fd, TCSANOW, &settings);
    }
}

}  // namespace

QString FakeUsbSerialPorts::unavailableReason() {
    return Stage::instance().failure();
}

FakeUsbSerialPorts::FakeUsbSerialPorts(const QList<FakeUsbPortInfo>& infos) {
    Stage& stage = Stage::instance();
    if (!stage.failure().isEmpty()) {
        m_error = stage.failure();
        return;
    }
    for (const FakeUsbPortInfo& info : infos) {
        Port port;
        port.number = info.number;
        port.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char slavePath[64] = {};
        if (port.master < 0 || grantpt(port.master) != 0 || unlockpt(port.master) != 0 ||
            ptsname_r(port.master, slavePath, sizeof slavePath) != 0) {
            // The text is made before close() can change errno. This port is not in m_ports yet,
            // so the destructor would not close it.
            m_error = QString::fromStdString(describeErrno("cannot make a pseudo-terminal"));
            if (port.master >= 0) {
                close(port.master);
            }
            return;
        }
        port.slave = open(slavePath, O_RDWR | O_NOCTTY | O_CLOEXEC);
        makeRaw(port.master);
        makeRaw(port.slave);
        // Stored before its files are made, so the destructor cleans up after a failure below. The
        // list holds a copy, which is why usbDeviceDir is then set through last().
        m_ports.append(port);

        // Laid out as the kernel does: the tty's "device" is the USB interface's port, and the
        // USB device with its descriptor texts sits above it.
        const QString name = QStringLiteral("ttyUSB%1").arg(info.number);
        const QString usbDevice = stage.base() + QStringLiteral("/usb1/1-%1").arg(info.number);
        const QString usbPort =
            usbDevice + QStringLiteral("/1-%1:1.0/%2").arg(info.number).arg(name);
        const QString ttyDir = usbPort + QStringLiteral("/tty/") + name;
        m_ports.last().usbDeviceDir = usbDevice;
        // For number 3 the tty folder is usb1/1-3/1-3:1.0/ttyUSB3/tty/ttyUSB3 and devnum is 5. The
        // chain stops at the first failure, and the links in class-tty and /dev come last, so a
        // port is listed once its files are complete. A repeated number fails because its device
        // link already exists.
        const bool made =
            QDir().mkpath(ttyDir) && QFile::link(usbPort, ttyDir + QStringLiteral("/device")) &&
            writeText(usbDevice + QStringLiteral("/busnum"), QStringLiteral("1")) &&
            writeText(usbDevice + QStringLiteral("/devnum"), QString::number(info.number + 2)) &&
            writeText(usbDevice + QStringLiteral("/idVendor"), QStringLiteral("0403")) &&
            writeText(usbDevice + QStringLiteral("/idProduct"), QStringLiteral("6001")) &&
            writeText(usbDevice + QStringLiteral("/manufacturer"), info.manufacturer) &&
            writeText(usbDevice + QStringLiteral("/product"), info.product) &&
            (info.serialNumber.isEmpty() ||
             writeText(usbDevice + QStringLiteral("/serial"), info.serialNumber)) &&
            QFile::link(ttyDir, stage.ttyClassDir() + QLatin1Char('/') + name) &&
            QFile::link(QString::fromLocal8Bit(slavePath), QStringLiteral("/dev/") + name);
        if (!made) {
            m_error = QStringLiteral("cannot lay out the fake port %1").arg(name);
            return;
        }
    }
}

FakeUsbSerialPorts::~FakeUsbSerialPorts() {
    Stage& stage = Stage::instance();
    for (const Port& port : m_ports) {
        const QString name = QStringLiteral("ttyUSB%1").arg(port.number);
        QFile::remove(QStringLiteral("/dev/") + name);
        QFile::remove(stage.ttyClassDir() + QLatin1Char('/') + name);
        if (!port.usbDeviceDir.isEmpty()) {
            QDir(port.usbDeviceDir).removeRecursively();
        }
        if (port.slave >= 0) {
            close(port.slave);
        }
        if (port.master >= 0) {
            close(port.master);
        }
    }
}

void FakeUsbSerialPorts::hangUp(int index) {
    Port& port = m_ports[index];
    // Closing the master is what hangs up the terminal side. The stored -1 keeps the destructor
    // from closing a descriptor number that may have been reused.
    close(std::exchange(port.master, -1));
    if (port.slave >= 0) {
        close(std::exchange(port.slave, -1));
    }
}

QString FakeUsbSerialPorts::portName(int index) const {
    return QStringLiteral("/dev/ttyUSB%1").arg(m_ports.at(index).number);
}

int FakeUsbSerialPorts::masterFd(int index) const {
    return m_ports.at(index).master;
}

bool FakeUsbSerialPorts::sendFromDevice(int index, const QByteArray& bytes) {
    const int fd = masterFd(index);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take just part of the bytes, so done moves on by what was accepted; an
        // interrupted call adds nothing and is retried.
        const ssize_t n =
            write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno != EINTR) {
            return false;
        }
        done += n > 0 ? n : 0;
    }
    return true;
}

// May return more than size, since a read takes whatever is waiting up to 4096 bytes, or less on a
// timeout or hangup. After hangUp() the descriptor is -1, which poll ignores, so this waits out
// the timeout and returns nothing.
QByteArray FakeUsbSerialPorts::receiveAtDevice(int index, qsizetype size, int timeoutMs) {
    const int fd = masterFd(index);
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (received.size() < size) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            break;
        }
        pollfd waitFor{fd, POLLIN, 0};
        if (poll(&waitFor, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        if (!(waitFor.revents & POLLIN)) {
            break;  // hung up
        }
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, n);
        }
    }
    return received;
}

}  // namespace tagbench::test
