#pragma once

#include <QDateTime>

namespace tagbench::reader {

// "Now" as local date and time for inventory rows. Continuous inventories stamp every line, and
// building a local QDateTime costs far more than reading the clock, so the value is rebuilt only
// when the millisecond changes; the result equals QDateTime::currentDateTime().
class SightingClock {
public:
    const QDateTime& now();

private:
    qint64 m_msecs = -1;
    QDateTime m_now;
};

}  // namespace tagbench::reader
