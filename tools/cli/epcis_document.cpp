/*
 * Turns tag sightings into the text of one JSON-LD document. The sightings are first grouped into
 * events by time, with each EPC renamed as a URI; each group then becomes a JSON object carrying
 * an id hashed from its content. The hash is taken over a separate canonical text, not over the
 * JSON, so a field that is to count towards an event's identity has to be written in both places.
 * Nothing is kept between calls.
 */
#include "epcis_document.h"

#include <QCryptographicHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <map>

#include <nlohmann/json.hpp>

#include "bridge_message.h"
#include "epcis_checks.h"
#include "rfid/epc_decoder.h"

namespace tagbench::cli {

namespace {

constexpr const char* kContext = "https://ref.gs1.org/standards/epcis/2.0.0/epcis-context.jsonld";
constexpr const char* kVocabulary = "https://ref.gs1.org/cbv/";

// Short words stand for the vocabulary's URIs: the hash is taken over the full form, so that
// the same event written either way has one id.
QString vocabularyUri(const QString& value, const char* kind) {
    // With kind "BizStep", "receiving" becomes the vocabulary base followed by
    // "BizStep-receiving". A URI passes unchanged, and so does an empty text, which the caller
    // then skips.
    if (isVocabularyWord(value)) {
        return QLatin1String(kVocabulary) + QLatin1String(kind) + QLatin1Char('-') + value;
    }
    return value;
}

QString offsetText(const QDateTime& time) {
    const int seconds = time.offsetFromUtc();
    // The sign is set aside before dividing, so hours and minutes both come out positive: -12600
    // seconds are 210 minutes, written "-03:30".
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

struct Event {
    QDateTime time;
    std::vector<QString> epcs;
    // Holds the same URIs as epcs, for a quick duplicate test; epcs alone keeps their order.
    QSet<QString> known;
};

std::vector<Event> eventsOf(const std::vector<EpcisSighting>& sightings) {
    std::vector<Event> events;
    // An event per instant and offset, found again without a search through the list.
    std::map<std::pair<qint64, int>, std::size_t> byTime;
    for (const EpcisSighting& sighting : sightings) {
        const QString uri = epcisEpcUri(sighting.epc);
        if (uri.isEmpty() || !sighting.time.isValid()) {
            continue;
        }
        // The offset is part of the key because an event states just one: 12:00+02:00 and 10:00Z
        // are the same instant but make two events.
        const std::pair key{sighting.time.toMSecsSinceEpoch(), sighting.time.offsetFromUtc()};
        // The size before the push is the index the new event will get. An index stays good when
        // the vector grows, where a pointer would not.
        const auto [slot, added] = byTime.try_emplace(key, events.size());
        if (added) {
            events.push_back(Event{sighting.time, {}, {}});
        }
        Event& event = events[slot->second];
        // Duplicates are judged by URI, not by hex text, so two spellings that give the same URI
        // are listed once.
        if (!event.known.contains(uri)) {
            event.known.insert(uri);
            event.epcs.push_back(uri);
        }
    }
    return events;
}

}  // namespace

QString epcisEpcUri(QStringView epcHex) {
    // all_of holds for an empty range, hence the separate test for an empty text.
    const bool hex = !epcHex.isEmpty() && std::all_of(epcHex.begin(), epcHex.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
    if (!hex) {
        return {};
    }
    const QString decoded = rfid::decodeEpcUri(epcHex);
    if (!decoded.isEmpty()) {
        return decoded;
    }
    // Each hex digit is four bits, so 24 digits give 96. Upper case keeps the URI, and any id
    // hashed from it, independent of how the hex was written.
    return QStringLiteral("urn:epc:raw:%1.x%2")
        .arg(epcHex.size() * 4)
        .arg(epcHex.toString().toUpper());
}

QString epcisEventId(const EpcisSettings& where, const QDateTime& time,
                     const std::vector<QString>& epcUris) {
    // The canonical text: each field as name=value in a fixed order, without separators, the
    // EPCs sorted, the time in UTC with milliseconds, words as their URIs.
    std::vector<QString> sorted = epcUris;
    // Only this copy is sorted; the document keeps the order in which the tags were seen.
    std::sort(sorted.begin(), sorted.end());
    QString text = QStringLiteral("eventType=ObjectEvent");
    text += QStringLiteral("eventTime=") + bridgeTime(time);
    text += QStringLiteral("eventTimeZoneOffset=") + offsetText(time);
    text += QStringLiteral("epcList");
    for (const QString& epc : sorted) {
        text += QStringLiteral("epc=") + epc;
    }
    text += QStringLiteral("action=OBSERVE");
    const std::array fields{
        std::pair{QStringLiteral("bizStep="), vocabularyUri(where.bizStep, "BizStep")},
        std::pair{QStringLiteral("disposition="), vocabularyUri(where.disposition, "Disp")},
        std::pair{QStringLiteral("readPointid="), where.readPoint},
        std::pair{QStringLiteral("bizLocationid="), where.bizLocation},
    };
    for (const auto& [name, value] : fields) {
        // An unset field adds not even its name, matching the document, which leaves out its key.
        if (!value.isEmpty()) {
            text += name + value;
        }
    }
    const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("ni:///sha-256;") + QString::fromLatin1(hash.toHex()) +
           QStringLiteral("?ver=CBV2.0");
}

QByteArray epcisDocument(const EpcisSettings& where, const std::vector<EpcisSighting>& sightings,
                         const QDateTime& creation) {
    const std::vector<Event> events = eventsOf(sightings);
    // Without events the result is empty bytes, not a document with an empty eventList.
    if (events.empty()) {
        return {};
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Event& event : events) {
        nlohmann::ordered_json json{
            {"type", "ObjectEvent"},
            {"eventID", epcisEventId(where, event.time, event.epcs).toStdString()},
            {"eventTime", bridgeTime(event.time).toStdString()},
            {"eventTimeZoneOffset", offsetText(event.time).toStdString()},
            {"epcList", nlohmann::ordered_json::array()},
            {"action", "OBSERVE"},
        };
        for (const QString& epc : event.epcs) {
            json["epcList"].push_back(epc.toStdString());
        }
        if (!where.bizStep.isEmpty()) {
            json["bizStep"] = where.bizStep.toStdString();
        }
        if (!where.disposition.isEmpty()) {
            json["disposition"] = where.disposition.toStdString();
        }
        if (!where.readPoint.isEmpty()) {
            // The double braces make an object with the single key "id", not a plain string value.
            json["readPoint"] = {{"id", where.readPoint.toStdString()}};
        }
        if (!where.bizLocation.isEmpty()) {
            json["bizLocation"] = {{"id", where.bizLocation.toStdString()}};
        }
        list.push_back(std::move(json));
    }
    const nlohmann::ordered_json document{
        {"@context", nlohmann::ordered_json::array({kContext})},
        {"type", "EPCISDocument"},
        {"schemaVersion", "2.0"},
        {"creationDate", bridgeTime(creation).toStdString()},
        {"epcisBody", {{"eventList", std::move(list)}}},
    };
    return QByteArray::fromStdString(document.dump());
}

}  // namespace tagbench::cli
