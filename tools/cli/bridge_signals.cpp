/*
 * Carries process signals into the event loop: the static handler writes into the pipe, the
 * notifier's lambda reads one byte per activation, updates the stop flag or the reload count and
 * emits arrived, after which stopRequested and takeReload tell what came.
 */
#include "bridge_signals.h"

#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>

namespace tagbench::cli {

BridgeSignals::BridgeSignals() {
    if (::pipe(s_pipe) != 0) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(s_pipe[0], &byte, 1) != 1) {
            return;
        }
        if (byte == SIGHUP) {
            ++m_reloads;
        } else {
            m_stop = true;
        }
        emit arrived();
    });
    // Installed only once the pipe exists; when pipe() fails, the signals keep the action they
    // had.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, &BridgeSignals::handle);
    }
}

BridgeSignals::~BridgeSignals() {
    // The handlers go first, so that none writes into a closed descriptor.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, SIG_DFL);
    }
    m_notifier.reset();
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
}

// Several SIGHUPs before one call give a single true.
bool BridgeSignals::takeReload() {
    if (m_reloads == 0) {
        return false;
    }
    m_reloads = 0;
    return true;
}

void BridgeSignals::requestStop() {
    m_stop = true;
    emit arrived();
}

void BridgeSignals::handle(int signal) {
    const char byte = char(signal);
    [[maybe_unused]] const auto written = ::write(s_pipe[1], &byte, 1);
}

}  // namespace tagbench::cli
