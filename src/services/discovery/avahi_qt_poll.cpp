#include "services/discovery/avahi_qt_poll.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

#include <avahi-common/timeval.h>

// Avahi declares these types opaque and leaves their definition to the poll implementation.
struct AvahiWatch {
    int fd;
    AvahiWatchEvent wanted;
    AvahiWatchEvent happened;
    AvahiWatchCallback callback;
    void* userdata;
    QSocketNotifier* readNotifier;
    QSocketNotifier* writeNotifier;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback;
    void* userdata;
    QTimer* timer;
};

namespace tagbench::services {

namespace {

// Avahi may free a watch or time-out from inside its own callback, so the Qt objects are
// silenced at once and deleted from the event loop, and nothing touches the record after the
// callback returns.
void retire(QSocketNotifier* notifier) {
    // Unregistered at once: the descriptor may be closed right after this.
    notifier->setEnabled(false);
    notifier->disconnect();
    notifier->deleteLater();
}

void retire(QTimer* timer) {
    timer->stop();
    timer->disconnect();
    timer->deleteLater();
}

void onWatchActivated(AvahiWatch* watch, AvahiWatchEvent event) {
    watch->happened = event;
    watch->callback(watch, watch->fd, event, watch->userdata);
}

void applyWatchEvents(AvahiWatch* watch) {
    watch->readNotifier->setEnabled(watch->wanted & AVAHI_WATCH_IN);
    watch->writeNotifier->setEnabled(watch->wanted & AVAHI_WATCH_OUT);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent event, AvahiWatchCallback callback,
                     void* userdata) {
    auto* watch = new AvahiWatch{fd,
                                 event,
                                 AvahiWatchEvent(0),
                                 callback,
                                 userdata,
                                 new QSocketNotifier(fd, QSocketNotifier::Read),
                                 new QSocketNotifier(fd, QSocketNotifier::Write)};
    QObject::connect(watch->readNotifier, &QSocketNotifier::activated,
                     [watch] { onWatchActivated(watch, AVAHI_WATCH_IN); });
    QObject::connect(watch->writeNotifier, &QSocketNotifier::activated,
                     [watch] { onWatchActivated(watch, AVAHI_WATCH_OUT); });
    applyWatchEvents(watch);
    return watch;
}

void watchUpdate(AvahiWatch* watch, AvahiWatchEvent event) {
    watch->wanted = event;
    applyWatchEvents(watch);
}

AvahiWatchEvent watchGetEvents(AvahiWatch* watch) {
    return watch->happened;
}

void watchFree(AvahiWatch* watch) {
    retire(watch->readNotifier);
    retire(watch->writeNotifier);
    delete watch;
}

void startTimeout(AvahiTimeout* timeout, const struct timeval* tv) {
    if (!tv) {
        timeout->timer->stop();
        return;
    }
    // avahi_age is negative for a moment still in the future.
    const AvahiUsec remainingUsec = -avahi_age(tv);
    timeout->timer->start(int(std::clamp<AvahiUsec>(remainingUsec / 1000, 0, 24 * 3600 * 1000)));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback,
                         void* userdata) {
    auto* timeout = new AvahiTimeout{callback, userdata, new QTimer()};
    timeout->timer->setSingleShot(true);
    timeout->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timeout->timer, &QTimer::timeout,
                     [timeout] { timeout->callback(timeout, timeout->userdata); });
    startTimeout(timeout, tv);
    return timeout;
}

void timeoutUpdate(AvahiTimeout* timeout, const struct timeval* tv) {
    startTimeout(timeout, tv);
}

void timeoutFree(AvahiTimeout* timeout) {
    retire(timeout->timer);
    delete timeout;
}

}  // namespace

AvahiQtPoll::AvahiQtPoll()
    : m_poll{nullptr,   watchNew,   watchUpdate,   watchGetEvents,
             watchFree, timeoutNew, timeoutUpdate, timeoutFree} {}

}  // namespace tagbench::services
