/*
 * Writes an operator's edit into a configuration element, choosing the way by the kind of edit
 * rather than by the element.
 */
#include "ui/config/config_edit.h"

#include "rfid/bool_config_element.h"

namespace tagbench::ui {

void ConfigEdit::applyTo(rfid::ConfigElement& element,
                         const rfid::ConfigElementList& siblings) const {
    switch (kind) {
        case Kind::text:
            element.setValueByString(text);
            break;
        case Kind::toggle:
            if (auto* toggle = dynamic_cast<rfid::BoolConfigElement*>(&element)) {
                toggle->value = on;
            }
            break;
        case Kind::choice:
            // The text is looked up in the siblings' current list; one that is no longer offered
            // gives index -1.
            element.selectPossibleValue(siblings,
                                        element.possibleValueTexts(siblings).indexOf(text));
            break;
    }
}

}  // namespace tagbench::ui
