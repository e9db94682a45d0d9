#pragma once

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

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

protected:
    // Plain decimal text only: no blanks, no "+", and for an integer type no fraction and nothing
    // beyond the type's range.
    bool isValueText(const QString& text) const override {
        if constexpr (std::is_integral_v<N>) {
            const std::optional<qlonglong> parsed = parseDecimalInteger(text);
            return parsed && std::in_range<N>(*parsed);
        } else {
            bool ok = false;
            const double parsed = text.trimmed() == text ? text.toDouble(&ok) : 0.0;
            return ok && std::isfinite(parsed);
        }
    }

    QString anyValueText() const override {
        if constexpr (std::is_integral_v<N>) {
            return QStringLiteral("a whole number from %1 to %2")
                .arg(std::numeric_limits<N>::min())
                .arg(std::numeric_limits<N>::max());
        } else {
            return QStringLiteral("a number");
        }
    }

private:
    bool m_isEnum;
};

}  // namespace tagbench::rfid
