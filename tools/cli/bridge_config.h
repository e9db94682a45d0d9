#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "epcis_settings.h"
#include "mqtt_client.h"
#include "services/connection/connection_settings.h"

namespace tagbench::cli {

// How a bridged reader inventories: single-shot inventories one after the other, or one of the
// continuous kinds.
enum class BridgeInventory { single, continuous, mux };

// Quality of service per kind of topic.
struct BridgeQos {
    int tags = 1;
    int status = 1;
    int reply = 1;
};

// Where the batches the broker has not taken are kept across restarts, per reader.
struct BridgeSpool {
    QString dir;
    qint64 maxBytes = 64 * 1024 * 1024;
};

struct BridgeBroker {
    // Without client id; each reader gets its own connection (its own last will).
    MqttEndpoint endpoint;
    QString prefix = QStringLiteral("tagbench");
    BridgeQos qos;
    // Sightings kept per reader while the broker is away; beyond it the oldest are dropped.
    qsizetype bufferLimit = 100000;
    // Tag messages on the wire without acknowledgement, per reader.
    int window = 64;
    // Every reader's status is published again this often, with its counters.
    int heartbeatSeconds = 10;
    std::optional<BridgeSpool> spool;
    // The section as the file gave it (and the spool's), to tell on a reload whether it changed.
    std::string source;
};

// What a reader's tags messages are: every batch as the reader delivered it, or each tag once per
// interval with its sightings added up.
enum class ReportMode { every, unique };

struct BridgeReport {
    ReportMode mode = ReportMode::every;
    // Intervals of unique reports, and the tick of zone events.
    std::chrono::milliseconds interval{1000};
    // No unique report message is longer; larger intervals go in parts.
    qsizetype maxMessageBytes = 256 * 1024;
};

// Where a reader's tags are: antennas grouped into named zones, and how long a tag may go unseen
// before it counts as gone.
struct BridgeEvents {
    std::chrono::milliseconds departAfter{5000};
    // Antenna number (from 1) to zone name; an antenna not named here belongs to no zone.
    std::map<int, QString> zones;
};

struct BridgeReader {
    QString name;
    services::ConnectionSettings connection;
    BridgeInventory inventory = BridgeInventory::continuous;
    // From the start of one single inventory to the next.
    std::chrono::milliseconds interval{1000};
    std::optional<bool> tid;
    std::optional<bool> rssi;
    // Written in this order through the configuration service on every connect, before the
    // inventory starts ("Group/Child" names a child of a group).
    QList<QPair<QString, QString>> settings;
    // Observation events of this reader's tags, when asked for.
    std::optional<EpcisSettings> epcis;
    BridgeReport report;
    std::optional<BridgeEvents> events;
    // How often the inputs are read for the io topic; 0: not at all.
    std::chrono::milliseconds inputPoll{0};
    // The reader's entry as the file gave it, to tell on a reload whether it changed.
    std::string source;
};

struct BridgeConfig {
    BridgeBroker broker;
    QList<BridgeReader> readers;
};

// Reads a bridge configuration (JSON). Throws UsageError with one line naming the offending
// field. The password is read here from its file or environment variable.
BridgeConfig parseBridgeConfig(const QByteArray& json);
// The same for a file; the line names the file too.
BridgeConfig loadBridgeConfig(const QString& path);

QString inventoryName(BridgeInventory inventory);

}  // namespace tagbench::cli
