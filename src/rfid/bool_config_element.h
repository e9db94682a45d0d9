#pragma once

#include "rfid/typed_config_element.h"

namespace tagbench::rfid {

// An on/off setting, edited with a switch.
class BoolConfigElement final : public ScalarConfigElement<bool, ConfigElement::Kind::boolean> {
public:
    explicit BoolConfigElement(QString name, std::optional<bool> value = std::nullopt,
                               Setter setter = {});

    // Exactly "true" or "false"; anything else leaves no value.
    void setValueByString(const QString& text) override;
    // Possible values are not carried over: a switch has no use for them.
    ConfigElementPtr copy() const override;

protected:
    // The words the switch is shown with: "true" and "false".
    bool isValueText(const QString& text) const override;
    QString anyValueText() const override;
};

}  // namespace tagbench::rfid
