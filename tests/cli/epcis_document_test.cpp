// EPCIS documents of observation events: every required field of the document and the event in
// its form, the EPC identities, the local offset, the grouping by time and the event identity.

#include <gtest/gtest.h>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include "epcis_document.h"
#include "support/qstring_printer.h"

namespace tagbench::cli {
namespace {

using Json = nlohmann::json;

// The serial number sits in the last bits: hex 1A85 is the 6789 that ends the URI below.
constexpr const char* kSgtin = "3074257BF7194E4000001A85";
constexpr const char* kSgtinUri = "urn:epc:id:sgtin:0614141.812345.6789";
// Header E2: no scheme the decoder reads.
constexpr const char* kUnknown = "E2801160600002054C93D3A1";
// The 96 is the length in bits, 24 hex digits of 4 bits each.
constexpr const char* kUnknownUri = "urn:epc:raw:96.xE2801160600002054C93D3A1";

// Sets all four optional values; tests that need them absent pass {} instead.
EpcisSettings dockDoor() {
    EpcisSettings where;
    where.readPoint = QStringLiteral("urn:epc:id:sgln:0614141.00777.0");
    where.bizLocation = QStringLiteral("urn:epc:id:sgln:0614141.00888.0");
    where.bizStep = QStringLiteral("receiving");
    where.disposition = QStringLiteral("in_progress");
    return where;
}

// 20:15:35.120 an hour east of UTC.
QDateTime seenAt(int offsetSeconds = 3600, int milliseconds = 120) {
    // The time given is the local one, so another offset moves the instant: 3600 gives
    // 19:15:35.120 UTC, 7200 gives 18:15:35.120 UTC.
    return QDateTime(QDate(2027, 1, 1), QTime(20, 15, 35, milliseconds), Qt::OffsetFromUTC,
                     offsetSeconds);
}

// The creation time is fixed, so the same sightings give the same document on every run. Parsing
// throws on an empty text, which is why the cases that yield no event call epcisDocument directly.
Json documentOf(const EpcisSettings& where, const std::vector<EpcisSighting>& sightings) {
    const QDateTime creation(QDate(2027, 1, 1), QTime(19, 15, 36, 5), Qt::UTC);
    const QByteArray text = epcisDocument(where, sightings, creation);
    return Json::parse(text.toStdString());
}

struct Field {
    const char* pointer;
    Json expected;
};

TEST(EpcisDocumentTest, EveryRequiredFieldOfTheDocumentAndItsEventInItsForm) {
    // Three sightings at one time, one tag among them twice: they must give a single event whose
    // list names two EPCs, in the order first seen.
    const Json document =
        documentOf(dockDoor(), {{kSgtin, seenAt()}, {kUnknown, seenAt()}, {kSgtin, seenAt()}});
    const Field fields[] = {
        {"/@context",
         Json::array({"https://ref.gs1.org/standards/epcis/2.0.0/epcis-context.jsonld"})},
        {"/type", "EPCISDocument"},
        {"/schemaVersion", "2.0"},
        {"/creationDate", "2027-01-01T19:15:36.005Z"},
        {"/epcisBody/eventList/0/type", "ObjectEvent"},
        {"/epcisBody/eventList/0/eventTime", "2027-01-01T19:15:35.120Z"},
        {"/epcisBody/eventList/0/eventTimeZoneOffset", "+01:00"},
        {"/epcisBody/eventList/0/epcList", Json::array({kSgtinUri, kUnknownUri})},
        {"/epcisBody/eventList/0/action", "OBSERVE"},
        {"/epcisBody/eventList/0/bizStep", "receiving"},
        {"/epcisBody/eventList/0/disposition", "in_progress"},
        {"/epcisBody/eventList/0/readPoint", {{"id", "urn:epc:id:sgln:0614141.00777.0"}}},
        {"/epcisBody/eventList/0/bizLocation", {{"id", "urn:epc:id:sgln:0614141.00888.0"}}},
        // The hash of the event's canonical text, worked out apart from this code.
        {"/epcisBody/eventList/0/eventID",
         "ni:///sha-256;d2bd7d080099a04b2a5dd763b05a085c8346dc452b5ea9a5ea9176eeee67a609"
         "?ver=CBV2.0"},
    };
    for (const Field& field : fields) {
        const Json::json_pointer pointer(field.pointer);
        // Looked up first because at() on a const document throws for a missing path, which would
        // end the test without naming the field.
        ASSERT_TRUE(document.contains(pointer)) << field.pointer;
        EXPECT_EQ(document.at(pointer), field.expected) << field.pointer;
    }
    EXPECT_EQ(document["epcisBody"]["eventList"].size(), 1u);
}

TEST(EpcisDocumentTest, TimesAreUtcWithMillisecondsAndTheOffsetIsSignedHoursAndMinutes) {
    // The half hours matter below zero: -9000 seconds is minus two and a half hours, so rounding
    // the hours down before taking the minutes would give -03:30 instead of -02:30.
    const std::pair<int, const char*> offsets[] = {
        {0, "+00:00"}, {3600, "+01:00"}, {-18000, "-05:00"}, {19800, "+05:30"}, {-9000, "-02:30"},
    };
    // Three digits are demanded after the point, so the 7 milliseconds used below must be written
    // as .007.
    static const QRegularExpression utc(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
    for (const auto& [seconds, text] : offsets) {
        const Json event =
            documentOf({}, {{kSgtin, seenAt(seconds, 7)}})["epcisBody"]["eventList"][0];
        EXPECT_EQ(event["eventTimeZoneOffset"], text) << seconds;
        const QString time = QString::fromStdString(event["eventTime"].get<std::string>());
        EXPECT_TRUE(utc.match(time).hasMatch()) << time.toStdString();
        // QDateTime compares instants, so the UTC text read back equals the local time it was made
        // from whatever the offset.
        EXPECT_EQ(QDateTime::fromString(time, Qt::ISODateWithMs), seenAt(seconds, 7)) << seconds;
    }
}

TEST(EpcisDocumentTest, OneEventPerTimeEachEpcOnceAndWhatIsNoEpcLeftOut) {
    const QDateTime later = seenAt().addMSecs(250);
    // Two distinct valid times make two events. The text that is not hex and the sighting with an
    // invalid time disappear without an event of their own, and the second kUnknown at the later
    // time adds nothing.
    const Json events = documentOf(dockDoor(), {{kSgtin, seenAt()},
                                                {QStringLiteral("not hex"), seenAt()},
                                                {kUnknown, later},
                                                {kSgtin, later},
                                                {kUnknown, later},
                                                {kSgtin, QDateTime()}})["epcisBody"]["eventList"];
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["epcList"], Json::array({kSgtinUri}));
    // The order is that of the sightings, not of the alphabet or of the first event: kUnknown came
    // first at this time.
    EXPECT_EQ(events[1]["epcList"], Json::array({kUnknownUri, kSgtinUri}));
    // 35.120 seconds plus the 250 milliseconds added above.
    EXPECT_EQ(events[1]["eventTime"], "2027-01-01T19:15:35.370Z");
    EXPECT_NE(events[0]["eventID"], events[1]["eventID"]);
    // With no usable sighting there is no document at all, rather than one with an empty event
    // list.
    EXPECT_TRUE(epcisDocument(dockDoor(), {{QStringLiteral("xyz"), seenAt()}}, seenAt()).isEmpty());
    EXPECT_TRUE(epcisDocument(dockDoor(), {}, seenAt()).isEmpty());
}

TEST(EpcisDocumentTest, WhatTheSettingsLeaveEmptyIsLeftOut) {
    const Json event = documentOf({}, {{kSgtin, seenAt()}})["epcisBody"]["eventList"][0];
    // An empty setting must drop its key; an empty string or an empty id in its place would fail
    // here.
    for (const char* key : {"bizStep", "disposition", "readPoint", "bizLocation"}) {
        EXPECT_FALSE(event.contains(key)) << key;
    }
    EXPECT_EQ(event["action"], "OBSERVE");
}

TEST(EpcisDocumentTest, TheEventIdFollowsTheContentAndNothingElse) {
    const EpcisSettings where = dockDoor();
    const std::vector<QString> epcs{kSgtinUri, kUnknownUri};
    const QString id = epcisEventId(where, seenAt(), epcs);
    // 64 lower-case hex digits are the 256 bits of a SHA-256 hash.
    static const QRegularExpression form(
        QStringLiteral("^ni:///sha-256;[0-9a-f]{64}\\?ver=CBV2\\.0$"));
    EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
    // The order in which tags were seen is not part of the identity, although epcList keeps it.
    EXPECT_EQ(epcisEventId(where, seenAt(), {kUnknownUri, kSgtinUri}), id);
    // A bare vocabulary word and its full web URI mean the same, so both spellings must hash
    // alike.
    EpcisSettings longForm = where;
    longForm.bizStep = QStringLiteral("https://ref.gs1.org/cbv/BizStep-receiving");
    longForm.disposition = QStringLiteral("https://ref.gs1.org/cbv/Disp-in_progress");
    EXPECT_EQ(epcisEventId(longForm, seenAt(), epcs), id);

    using Change = void (*)(EpcisSettings&);
    // Each change touches a single field of a fresh copy, so a failure names the field the hash
    // ignores. The lambdas capture nothing, which lets them convert to the plain function pointer.
    const std::pair<const char*, Change> changes[] = {
        {"bizStep", [](EpcisSettings& s) { s.bizStep = QStringLiteral("shipping"); }},
        {"disposition", [](EpcisSettings& s) { s.disposition = QStringLiteral("in_transit"); }},
        {"readPoint", [](EpcisSettings& s) { s.readPoint += QLatin1Char('1'); }},
        {"bizLocation", [](EpcisSettings& s) { s.bizLocation += QLatin1Char('1'); }},
        {"no bizLocation", [](EpcisSettings& s) { s.bizLocation.clear(); }},
    };
    for (const auto& [name, change] : changes) {
        EpcisSettings changed = where;
        change(changed);
        EXPECT_NE(epcisEventId(changed, seenAt(), epcs), id) << name;
    }
    // One millisecond later than the 120 of the default.
    EXPECT_NE(epcisEventId(where, seenAt(3600, 121), epcs), id);
    // 20:15:35.120 at +02:00 plus an hour is the same instant as seenAt(), so only the offset
    // differs and it alone must change the identity.
    EXPECT_NE(epcisEventId(where, seenAt(7200).addSecs(3600), epcs), id) << "offset";
    EXPECT_NE(epcisEventId(where, seenAt(), {kSgtinUri}), id);
}

TEST(EpcisDocumentTest, EpcsAreNamedByTheirPureIdentityOrTheirRawBits) {
    // Lower-case hex gives the same URI as upper case, so one tag never gets two names. The raw
    // form takes its length from the text: four digits make 16 bits. Empty text, a space or a
    // letter beyond F gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {kSgtin, kSgtinUri},
        {"3074257bf7194e4000001a85", kSgtinUri},
        {kUnknown, kUnknownUri},
        {"e2801160600002054c93d3a1", kUnknownUri},
        {"ABCD", "urn:epc:raw:16.xABCD"},
        {"", ""},
        {"12 34", ""},
        {"12G4", ""},
    };
    for (const auto& [hex, uri] : cases) {
        EXPECT_EQ(epcisEpcUri(QString::fromUtf8(hex)), QString::fromUtf8(uri)) << hex;
    }
}

}  // namespace
}  // namespace tagbench::cli
