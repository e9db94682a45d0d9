#pragma once

#include <QString>
#include <optional>

#include "rfid/config_element.h"

namespace tagbench::ui {

// The validation message for editor text of an element given its siblings, or nothing when the
// text may be applied. With no possible values every text is valid, except list text whose
// items the element cannot parse.
std::optional<QString> configTextError(const rfid::ConfigElement& element,
                                       const rfid::ConfigElementList& siblings,
                                       const QString& text);

// The characters that may be typed into the element's text field, or nothing when any may.
std::optional<QString> configInputCharacters(const rfid::ConfigElement& element,
                                             const rfid::ConfigElementList& siblings);

}  // namespace tagbench::ui
