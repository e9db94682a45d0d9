#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <optional>
#include <string>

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
