#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>

namespace tagbench::cli {

// When a reader's observations become events: the tags seen in each interval (each with its
// first time in it), or each tag as it arrives after having been unseen for a whole interval.
enum class EpcisPer { interval, arrival };

// The business side of one reader's observations, as its configuration gives it. An empty text
// is left out of the events.
struct EpcisSettings {
    // URIs (any scheme), the ids of the read point and the business location.
    QString readPoint;
    QString bizLocation;
    // A short vocabulary word ("receiving", "in_progress") or a URI of one.
    QString bizStep;
    QString disposition;
    EpcisPer per = EpcisPer::interval;
    std::chrono::milliseconds interval{1000};
    // Where the documents are also posted; empty: published on the broker only.
    QUrl captureUrl;
    // "USER:PASSWORD" read from the capture's credentials file; never shown.
    QByteArray captureAuth;
};

}  // namespace tagbench::cli
