/*
 * Implements the on/off setting: strict parsing of its text and a copy that shares the setter
 * function.
 */
#include "rfid/bool_config_element.h"

namespace tagbench::rfid {

BoolConfigElement::BoolConfigElement(QString name, std::optional<bool> value, Setter setter)
    : ScalarConfigElement(std::move(name), value, std::move(setter)) {}

void BoolConfigElement::setValueByString(const QString& text) {
    if (text == QLatin1String("true")) {
        value = true;
    } else if (text == QLatin1String("false")) {
        value = false;
    } else {
        value.reset();
    }
}

ConfigElementPtr BoolConfigElement::copy() const {
    auto element = std::make_shared<BoolConfigElement>(name, value, setter);
    // The constructor takes only these three, so category and isEnabled must be carried over by
    // hand, as must any field added later.
    element->category = category;
    element->isEnabled = isEnabled;
    return element;
}

}  // namespace tagbench::rfid
