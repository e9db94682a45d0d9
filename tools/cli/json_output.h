#pragma once

#include <QString>
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "device/device_info.h"
#include "rfid/config_element.h"
#include "rfid/inventory_result.h"

namespace tagbench::cli {

// The tool's results on standard output, one JSON value or one data text per line. The
// libraries below print a few diagnostic lines to standard output themselves; those are sent
// to the null device, so that a script reading the results sees nothing else.
class JsonOutput {
public:
    JsonOutput();
    ~JsonOutput();
    JsonOutput(const JsonOutput&) = delete;
    JsonOutput& operator=(const JsonOutput&) = delete;

    void print(const nlohmann::ordered_json& value);
    void printLine(const QString& line);

private:
    std::FILE* m_results = nullptr;
};

// {"epc", "tid", "rssi", "antenna", "decoded" (only when the EPC decodes), "count", "timestamp"} or
// {"uid", "tagType", "count", "timestamp"}; null for a row of neither kind.
nlohmann::ordered_json rowJson(const rfid::InventoryResult& row);
nlohmann::ordered_json deviceJson(const device::DeviceInfo& info,
                                  const std::optional<QString>& serialNumber,
                                  const std::optional<QString>& readerClass);
// The reader's configuration elements as a list, each as the element writes itself; an empty
// list without any.
nlohmann::ordered_json configJson(const std::optional<rfid::ConfigElementList>& config);
// ISO 8601 with milliseconds.
QString isoTimestamp(const QDateTime& timestamp);

}  // namespace tagbench::cli
