#include "json_output.h"

#include <fcntl.h>
#include <unistd.h>

#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"

namespace tagbench::cli {

namespace {

// A missing value becomes JSON null, so the key stays in the object.
nlohmann::ordered_json text(const std::optional<QString>& value) {
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json();
}

}  // namespace

JsonOutput::JsonOutput() {
    // Text already buffered in stdout would otherwise be written after the switch and end up in
    // the null device.
    std::fflush(stdout);
    const int results = ::dup(STDOUT_FILENO);
    if (results >= 0) {
        m_results = ::fdopen(results, "w");
    }
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Redirected only when the copy exists; without it the results themselves would go to the null
    // device.
    if (m_results && sink >= 0) {
        ::dup2(sink, STDOUT_FILENO);
    }
    if (sink >= 0) {
        ::close(sink);
    }
    // Without a copy, results share the ordinary stream, which the destructor must then leave
    // open.
    if (!m_results) {
        m_results = stdout;
    }
}

JsonOutput::~JsonOutput() {
    if (m_results != stdout) {
        std::fclose(m_results);
    }
}

void JsonOutput::print(const nlohmann::ordered_json& value) {
    // Indent -1 keeps the value on one line. Invalid UTF-8 is replaced instead of making dump
    // throw.
    const std::string line =
        value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::fputs(line.c_str(), m_results);
    std::fputc('\n', m_results);
    std::fflush(m_results);
}

void JsonOutput::printLine(const QString& line) {
    std::fputs(line.toLocal8Bit().append('\n').constData(), m_results);
    std::fflush(m_results);
}

nlohmann::ordered_json configJson(const std::optional<rfid::ConfigElementList>& config) {
    nlohmann::ordered_json elements = nlohmann::ordered_json::array();
    for (const rfid::ConfigElementPtr& element : config.value_or(rfid::ConfigElementList())) {
        elements.push_back(element->toJson());
    }
    return elements;
}

QString isoTimestamp(const QDateTime& timestamp) {
    return timestamp.toString(Qt::ISODateWithMs);
}

nlohmann::ordered_json rowJson(const rfid::InventoryResult& row) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (const auto* uhf = dynamic_cast<const rfid::UhfInventoryResult*>(&row)) {
        json["epc"] = uhf->tag.epc.toStdString();
        json["tid"] = uhf->tag.tid.toStdString();
        json["rssi"] = uhf->tag.rssi;
        json["antenna"] = uhf->lastAntenna;
        if (const QString& decoded = uhf->decodedEpc(); !decoded.isEmpty()) {
            json["decoded"] = decoded.toStdString();
        }
    } else if (const auto* hf = dynamic_cast<const rfid::HfInventoryResult*>(&row)) {
        json["uid"] = hf->tag.uid.toStdString();
        json["tagType"] = rfid::enumName(hf->tag.tagType).toStdString();
    } else {
        return nlohmann::ordered_json();
    }
    json["count"] = row.count;
    json["timestamp"] = isoTimestamp(row.timestamp).toStdString();
    return json;
}

nlohmann::ordered_json deviceJson(const device::DeviceInfo& info,
                                  const std::optional<QString>& serialNumber,
                                  const std::optional<QString>& readerClass) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["firmwareName"] = text(info.firmwareName);
    json["firmwareVersion"] = text(info.firmwareVersion);
    json["hardwareName"] = text(info.hardwareName);
    json["hardwareVersion"] = text(info.hardwareVersion);
    json["serialNumber"] = text(serialNumber);
    json["readerClass"] = text(readerClass);
    return json;
}

}  // namespace tagbench::cli
