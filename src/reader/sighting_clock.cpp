/*
 * Reads the clock on each call and returns a reference to one cached value, which a later call may
 * overwrite.
 */
#include "reader/sighting_clock.h"

namespace tagbench::reader {

const QDateTime& SightingClock::now() {
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    if (msecs != m_msecs) {
        m_msecs = msecs;
        m_now = QDateTime::fromMSecsSinceEpoch(msecs);
    }
    return m_now;
}

}  // namespace tagbench::reader
