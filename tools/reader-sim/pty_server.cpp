#include "pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client_session.h"
#include "pty_link.h"

namespace tagbench::sim {

namespace {

constexpr int kReopenPollMs = 20;

QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

PtyServer::PtyServer(const SimOptions& options, const ModelInfo& model, QObject* parent)
    : QObject(parent), m_options(options), m_model(model) {
    m_reopenPoll.setInterval(kReopenPollMs);
    connect(&m_reopenPoll, &QTimer::timeout, this, &PtyServer::waitForClient);
}

PtyServer::~PtyServer() {
    // Sessions use the descriptor; they go before it is closed.
    qDeleteAll(findChildren<ClientSession*>(Qt::FindDirectChildrenOnly));
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

QString PtyServer::open() {
    m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        return systemError("Cannot create a pseudo-terminal");
    }
    if (::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0) {
        return systemError("Cannot unlock the pseudo-terminal");
    }
    const char* name = ::ptsname(m_fd);
    if (name == nullptr) {
        return systemError("Cannot name the pseudo-terminal");
    }
    m_path = QString::fromLocal8Bit(name);
    // Raw bytes both ways, as on a real serial line: no CR/LF translation, no echo. On Linux the
    // master's terminal settings are those of the client's end.
    termios settings{};
    if (::tcgetattr(m_fd, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::cfsetspeed(&settings, B115200);
        ::tcsetattr(m_fd, TCSANOW, &settings);
    }
    startSession();
    return {};
}

void PtyServer::startSession() {
    auto* session = new ClientSession(new PtyLink(m_fd), m_options, m_model, this);
    connect(session, &ClientSession::finished, this, [this] {
        std::fputs("Serial port closed by the client\n", stdout);
        std::fflush(stdout);
        m_reopenPoll.start();
    });
}

void PtyServer::waitForClient() {
    // The master reports a hang-up for as long as no client holds the port open.
    pollfd watch{m_fd, POLLIN, 0};
    if (::poll(&watch, 1, 0) < 0 || (watch.revents & POLLHUP) != 0) {
        return;
    }
    m_reopenPoll.stop();
    startSession();
}

}  // namespace tagbench::sim
