#pragma once

#include <QString>
#include <atomic>
#include <type_traits>

#include "rfid/argument_error.h"
#include "rfid/config_element.h"

namespace tagbench::rfid {

namespace detail {

inline nlohmann::ordered_json toJsonValue(bool value) {
    return value;
}
inline nlohmann::ordered_json toJsonValue(const QString& value) {
    return value.toStdString();
}
template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>>
nlohmann::ordered_json toJsonValue(N value) {
    return value;
}
inline nlohmann::ordered_json toJsonValue(const ConfigElementPtr& element) {
    return element ? element->toJson() : nlohmann::ordered_json();
}
template <typename T>
nlohmann::ordered_json toJsonValue(const QList<T>& items) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& item : items) {
        array.push_back(toJsonValue(item));
    }
    return array;
}

inline QString toText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString toText(const QString& value) {
    return value;
}
template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>>
QString toText(N value) {
    return QString::number(value);
}

// Identity of a list value: a new stamp whenever a value is replaced, carried over by copies that
// share the value.
inline quint64 nextValueStamp() {
    static std::atomic<quint64> counter{0};
    return ++counter;
}

}  // namespace detail

// The parts every kind shares: the typed value, the setter and the optional possible values.
// V is the value type, I the type of one possible value or list item.
template <typename V, typename I>
class TypedConfigElement : public ConfigElement {
public:
    using Value = V;
    using Item = I;
    using Setter = std::function<QCoro::Task<void>(V)>;
    using PossibleValues = std::function<QList<I>(const ConfigElementList& siblings)>;

    std::optional<V> value;
    // Writes a value to the reader; completes when the reader accepted it.
    Setter setter;
    // Allowed values given the siblings; empty function = no restriction.
    PossibleValues possibleValues;

    bool hasValue() const override { return value.has_value(); }
    bool hasPossibleValues() const override { return static_cast<bool>(possibleValues); }

    QCoro::Task<void> callSetter() override {
        if (!value) {
            throw ArgumentError(QStringLiteral("value"), QStringLiteral("Must not be null"));
        }
        if (!setter) {
            throw ArgumentError(QStringLiteral("setter"), QStringLiteral("Must not be null"));
        }
        // Copied first: the element may be edited while the write is in flight.
        V written = *value;
        co_await setter(std::move(written));
    }

    QList<I> possibleValuesAmong(const ConfigElementList& siblings) const {
        return possibleValues ? possibleValues(siblings) : QList<I>();
    }

protected:
    TypedConfigElement(QString name, std::optional<V> value, Setter setter)
        : ConfigElement(std::move(name)), value(std::move(value)), setter(std::move(setter)) {}
    TypedConfigElement(const TypedConfigElement&) = default;

    nlohmann::ordered_json valueJson() const override {
        return value ? detail::toJsonValue(*value) : nlohmann::ordered_json();
    }
};

// Bool, number and text elements: one value, optionally picked from a list of the same type.
template <typename V, ConfigElement::Kind K>
class ScalarConfigElement : public TypedConfigElement<V, V> {
    using Base = TypedConfigElement<V, V>;

public:
    ConfigElement::Kind kind() const override { return K; }

    QString valueText() const override {
        return this->value ? detail::toText(*this->value) : QString();
    }

    QStringList possibleValueTexts(const ConfigElementList& siblings) const override {
        QStringList texts;
        for (const V& item : this->possibleValuesAmong(siblings)) {
            texts.append(detail::toText(item));
        }
        return texts;
    }

    bool selectPossibleValue(const ConfigElementList& siblings, qsizetype index) override {
        const QList<V> items = this->possibleValuesAmong(siblings);
        if (index < 0 || index >= items.size()) {
            return false;
        }
        this->value = items.at(index);
        return true;
    }

    bool valueEquals(const ConfigElement& other) const override {
        const auto* same = dynamic_cast<const ScalarConfigElement*>(&other);
        return same && same->value == this->value;
    }

protected:
    using Base::Base;
    ScalarConfigElement(const ScalarConfigElement&) = default;

    // Whether the text is a value of the type at all, offered or not.
    virtual bool isValueText(const QString& text) const = 0;
    // What the element takes when nothing is offered: "a whole number from ...", ...
    virtual QString anyValueText() const = 0;

    bool acceptsText(const QString& text, const ConfigElementList& siblings) const override {
        if (!isValueText(text)) {
            return false;
        }
        const QStringList offered = possibleValueTexts(siblings);
        return offered.isEmpty() || offered.contains(text);
    }

    QString acceptedText(const ConfigElementList& siblings) const override {
        const QStringList offered = possibleValueTexts(siblings);
        return offered.isEmpty() ? anyValueText() : describeChoices(offered);
    }
};

// The value of the element of that name among the siblings, when it is of kind E and has a value.
// Group setters and sibling-dependent possible values read their neighbours through this, falling
// back to their defaults when it gives nothing.
template <typename E>
std::optional<typename E::Value> siblingValue(const ConfigElementList& siblings,
                                              const QString& name) {
    for (const ConfigElementPtr& sibling : siblings) {
        if (!sibling || sibling->name != name) {
            continue;
        }
        if (const auto* typed = dynamic_cast<const E*>(sibling.get())) {
            return typed->value;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tagbench::rfid
