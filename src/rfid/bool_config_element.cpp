/*
 * Implements the on/off setting: converts between its two exact, case-sensitive words and an
 * optional bool, and makes detached copies.
 */
#include "rfid/bool_config_element.h"

namespace tagbench::rfid {

BoolConfigElement::BoolConfigElement(QString name, std::optional<bool> value, Setter setter)
    : ScalarConfigElement(std::move(name), value, std::move(setter)) {}

namespace {

const QString kOn = QStringLiteral("true");
const QString kOff = QStringLiteral("false");

}  // namespace

void BoolConfigElement::setValueByString(const QString& text) {
    if (text == kOn) {
        value = true;
    } else if (text == kOff) {
        value = false;
    } else {
        // Unrecognised text such as "TRUE" clears an earlier value instead of keeping it.
        value.reset();
    }
}

bool BoolConfigElement::isValueText(const QString& text) const {
    return text == kOn || text == kOff;
}

QString BoolConfigElement::anyValueText() const {
    return kOn + QStringLiteral(" or ") + kOff;
}

ConfigElementPtr BoolConfigElement::copy() const {
    auto element = std::make_shared<BoolConfigElement>(name, value, setter);
    // The constructor does not take these two, so they must be carried over separately.
    element->category = category;
    element->isEnabled = isEnabled;
    return element;
}

}  // namespace tagbench::rfid
