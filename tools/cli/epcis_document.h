#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <vector>

#include "epcis_settings.h"

namespace tagbench::cli {

// One tag as an observation: its EPC as the reader reports it (hex) and when it counts as seen.
// The time keeps its offset from UTC: the event tells the local offset of the place.
struct EpcisSighting {
    QString epc;
    QDateTime time;
};

// The identity an event names for an EPC: its pure-identity URI where the decoder reads it
// ("urn:epc:id:sgtin:0614141.812345.6789"), otherwise the raw form of its bits
// ("urn:epc:raw:96.x3074257BF7194E4000001A85"). Empty for a text that is no hex EPC.
QString epcisEpcUri(QStringView epcHex);

// The event identity of an observation event: the hash of its canonical content,
// "ni:///sha-256;<64 lower-case hex digits>?ver=CBV2.0". The same content gives the same id,
// whatever the order of its EPCs or the zone its time is written in.
QString epcisEventId(const EpcisSettings& where, const QDateTime& time,
                     const std::vector<QString>& epcUris);

// An EPCIS document (JSON-LD) of observation events for these sightings: one event per distinct
// time, in the order the times first appear, each listing its EPCs once in the order seen.
// Sightings that name no EPC are left out; none left gives an empty array.
QByteArray epcisDocument(const EpcisSettings& where, const std::vector<EpcisSighting>& sightings,
                         const QDateTime& creation);

}  // namespace tagbench::cli
