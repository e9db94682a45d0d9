#pragma once

#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include "rfid/bounded_input.h"

namespace tagbench::rfid {

// A JSON text parsed only once it is within the limits (InputLimitError otherwise). A syntax
// error gives a discarded value, which each reader words in its own way.
template <typename Json = nlohmann::ordered_json>
Json parseBoundedJson(QByteArrayView text, const JsonLimits& limits, const QString& what) {
    checkJsonText(text, limits, what);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace tagbench::rfid
