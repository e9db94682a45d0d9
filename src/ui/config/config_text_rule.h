#pragma once

#include <QString>
#include <optional>

#include "rfid/config_element.h"

namespace tagbench::ui {

// The validation message for editor text of an element given its siblings, or nothing when the
// text may be applied: first the editor's messages for text that is not among the possible
// values, then the element's own check (valueError), so that text the element does not take,
// such as an empty number, is refused even where nothing is offered.
std::optional<QString> configTextError(const rfid::ConfigElement& element,
                                       const rfid::ConfigElementList& siblings,
                                       const QString& text);

// The characters that may be typed into the element's text field, or nothing when any may.
std::optional<QString> configInputCharacters(const rfid::ConfigElement& element,
                                             const rfid::ConfigElementList& siblings);

}  // namespace tagbench::ui
