#pragma once

#include <QHash>
#include <QString>
#include <optional>

#include "reader/settings/reader_settings.h"
#include "rfid/tag_type.h"

namespace tagbench::reader {

class HfReaderSettings : public ReaderSettings {
public:
    std::optional<QString> mode;  // "AUTO", "ISO15" or "ISO14A" as the reader reports it
    std::optional<int> afi;
    std::optional<int> radioModulation;
    std::optional<QString> radioSubcarrier;  // "SINGLE" or "DOUBLE"
    // Tag types found by the last detection, by UID.
    QHash<QString, rfid::TagType> tagTypes;

    bool isHfDevice() const override { return true; }
    std::optional<QString> readerMode() const override { return mode; }
    bool isActive() const override { return mode.has_value(); }
};

}  // namespace tagbench::reader
