#pragma once

#include <avahi-common/watch.h>

namespace tagbench::services {

// Runs the Avahi client on the program's event loop: its file descriptor watches become socket
// notifiers and its time-outs single-shot timers, so every Avahi callback arrives on the event
// loop like any other event and no second thread is needed.
class AvahiQtPoll {
public:
    AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    // Valid for the lifetime of this object; the client using it must be freed first.
    const AvahiPoll* poll() const { return &m_poll; }

private:
    AvahiPoll m_poll;
};

}  // namespace tagbench::services
