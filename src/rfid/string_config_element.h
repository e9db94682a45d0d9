#pragma once

#include "rfid/typed_config_element.h"

namespace tagbench::rfid {

// A text setting, typed or picked from its possible values.
class StringConfigElement final : public ScalarConfigElement<QString, ConfigElement::Kind::text> {
public:
    explicit StringConfigElement(QString name, std::optional<QString> value = std::nullopt,
                                 Setter setter = {}, bool isEnum = false);

    bool isEnum() const override { return m_isEnum; }

    void setValueByString(const QString& text) override { value = text; }
    ConfigElementPtr copy() const override;

protected:
    // Any text, unless values are offered.
    bool isValueText(const QString&) const override { return true; }
    QString anyValueText() const override { return QStringLiteral("any text"); }

private:
    bool m_isEnum;
};

}  // namespace tagbench::rfid
