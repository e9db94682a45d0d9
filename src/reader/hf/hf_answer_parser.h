#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <optional>

#include "reader/hf/hf_answer.h"
#include "reader/hf/hf_radio_interface.h"
#include "reader/rejected_lines.h"
#include "rfid/hf_tag_records.h"
#include "rfid/tag_type.h"

namespace tagbench::reader {

// Readers of the answer lines of HF commands, as handed over by the parser (prefix and ": "
// removed). None of them throws, whatever the bytes.

// One UID of an inventory line, as the reader wrote it. An empty line names no tag; a UID that is
// not hexadecimal is rejected.
LineVerdict<QString> parseInventoryUid(QStringView line);

// "UID,TYPE[,...]"; fewer than two fields is malformed, a UID that is not hexadecimal rejected.
struct HfTagTypeLine {
    QString uid;
    QString typeText;
    rfid::TagType type = rfid::TagType::unknown;
};
LineVerdict<HfTagTypeLine> parseTagTypeLine(QStringView line);

// An AFI in decimal: absent when the line is not a decimal number, rejected beyond a byte.
LineVerdict<std::optional<int>> parseAfi(QStringView line);

// "SUBCARRIER,MODULATION"; the modulation is absent when it is not a decimal number.
std::optional<HfRadioInterface> parseRadioInterface(QStringView line);

// The bounds of a "<Illegal block for ...: n [a-b]>" report, each absent when not a number.
struct HfIllegalBlock {
    std::optional<int> start;
    std::optional<int> end;
};
std::optional<HfIllegalBlock> parseIllegalBlock(QStringView line);

HfAnswer<rfid::MfcValueBlock> parseMfcValueBlock(QStringView line);
HfAnswer<rfid::MfcAccessBits> parseMfcAccessBits(QStringView line);
HfAnswer<QString> parseNtagAcknowledge(QStringView line);
HfAnswer<rfid::NtagAccessConfiguration> parseNtagAccessConfiguration(QStringView line);
HfAnswer<rfid::NtagMirrorConfiguration> parseNtagMirrorConfiguration(QStringView line);
HfAnswer<rfid::NtagCounterConfiguration> parseNtagCounterConfiguration(QStringView line);
HfAnswer<bool> parseNtagModulation(QStringView line);
HfAnswer<int> parseNtagNfcCounter(QStringView line);
HfAnswer<bool> parseNtagConfigurationLock(QStringView line);

}  // namespace tagbench::reader
