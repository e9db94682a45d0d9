#pragma once

#include "rfid/typed_config_element.h"

namespace tagbench::rfid {

// A sequence setting (the multiplexed antenna order), typed as items separated by ",".
template <typename T>
class ListConfigElement final : public TypedConfigElement<QList<T>, T> {
    using Base = TypedConfigElement<QList<T>, T>;

public:
    using typename Base::Setter;
    // Turns one piece of editor text into an item; throws for text it rejects.
    using ParseItem = std::function<T(const QString&)>;

    ListConfigElement(QString name, std::optional<QList<T>> value, Setter setter,
                      ParseItem parseItem)
        : Base(std::move(name), std::move(value), std::move(setter)),
          parseItem(std::move(parseItem)) {}

    ParseItem parseItem;

    ConfigElement::Kind kind() const override { return ConfigElement::Kind::list; }

    // Splits at every "," without trimming and parses every piece, empty ones included. A piece
    // the parser rejects propagates its exception and leaves the value as it was.
    void setValueByString(const QString& text) override {
        QList<T> items;
        const QStringList pieces = text.split(QLatin1Char(','));
        items.reserve(pieces.size());
        for (const QString& piece : pieces) {
            items.append(parseItem(piece));
        }
        this->value = std::move(items);
        m_valueStamp = detail::nextValueStamp();
    }

    // The copy shares the value (same identity) until its value is replaced.
    ConfigElementPtr copy() const override { return std::make_shared<ListConfigElement>(*this); }

    QString valueText() const override {
        QStringList texts;
        if (this->value) {
            for (const T& item : *this->value) {
                texts.append(detail::toText(item));
            }
        }
        return texts.join(QLatin1Char(','));
    }

    QStringList possibleValueTexts(const ConfigElementList& siblings) const override {
        QStringList texts;
        for (const T& item : this->possibleValuesAmong(siblings)) {
            texts.append(detail::toText(item));
        }
        return texts;
    }

    bool selectPossibleValue(const ConfigElementList&, qsizetype) override { return false; }

    bool valueEquals(const ConfigElement& other) const override {
        const auto* same = dynamic_cast<const ListConfigElement*>(&other);
        return same && same->m_valueStamp == m_valueStamp && same->value == this->value;
    }

protected:
    // Every piece parses and, when values are offered, is one of them.
    bool acceptsText(const QString& text, const ConfigElementList& siblings) const override {
        const QStringList offered = this->possibleValueTexts(siblings);
        for (const QString& piece : text.split(QLatin1Char(','))) {
            if (!offered.isEmpty() && !offered.contains(piece)) {
                return false;
            }
            try {
                parseItem(piece);
            } catch (...) {
                return false;
            }
        }
        return true;
    }

    QString acceptedText(const ConfigElementList& siblings) const override {
        const QStringList offered = this->possibleValueTexts(siblings);
        const QString items =
            offered.isEmpty() ? QStringLiteral("items") : describeChoices(offered);
        return QStringLiteral("a list of %1 separated by \",\"").arg(items);
    }

private:
    quint64 m_valueStamp = detail::nextValueStamp();
};

}  // namespace tagbench::rfid
