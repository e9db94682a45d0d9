/*
 * Construction and copying of text settings; the value and setter are handed to the scalar base.
 */
#include "rfid/string_config_element.h"

namespace tagbench::rfid {

StringConfigElement::StringConfigElement(QString name, std::optional<QString> value, Setter setter,
                                         bool isEnum)
    : ScalarConfigElement(std::move(name), std::move(value), std::move(setter)), m_isEnum(isEnum) {}

ConfigElementPtr StringConfigElement::copy() const {
    // Naming the concrete type keeps the enum flag when copying through a base pointer.
    return std::make_shared<StringConfigElement>(*this);
}

}  // namespace tagbench::rfid
