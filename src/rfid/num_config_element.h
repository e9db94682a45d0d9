#pragma once

#include <type_traits>

#include "rfid/typed_config_element.h"

namespace tagbench::rfid {

// A numeric setting of type N (int in every reader tree), typed or picked from its possible
// values.
template <typename N>
class NumConfigElement final : public ScalarConfigElement<N, ConfigElement::Kind::number> {
    static_assert(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>);
    using Base = ScalarConfigElement<N, ConfigElement::Kind::number>;

public:
    using typename Base::Setter;

    explicit NumConfigElement(QString name, std::optional<N> value = std::nullopt,
                              Setter setter = {}, bool isEnum = false)
        : Base(std::move(name), value, std::move(setter)), m_isEnum(isEnum) {}

    bool isEnum() const override { return m_isEnum; }
    void setIsEnum(bool isEnum) { m_isEnum = isEnum; }

    // A decimal number; no value when the text does not parse, or when it has a fraction the
    // element's type cannot hold (such a value could never be written).
    void setValueByString(const QString& text) override {
        bool ok = false;
        if constexpr (std::is_integral_v<N>) {
            const qlonglong parsed = text.toLongLong(&ok);
            if (ok && std::in_range<N>(parsed)) {
                this->value = static_cast<N>(parsed);
                return;
            }
        } else {
            const double parsed = text.toDouble(&ok);
            if (ok) {
                this->value = static_cast<N>(parsed);
                return;
            }
        }
        this->value.reset();
    }

    ConfigElementPtr copy() const override { return std::make_shared<NumConfigElement>(*this); }

private:
    bool m_isEnum;
};

}  // namespace tagbench::rfid
