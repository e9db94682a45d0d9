#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

namespace tagbench::rfid {

class ConfigElement;
using ConfigElementPtr = std::shared_ptr<ConfigElement>;
// The elements of one list: the top-level list, or the children of one group. Conditions and
// possible values of an element are evaluated against this list of its siblings.
using ConfigElementList = QList<ConfigElementPtr>;

// One editable reader setting: its current (or edited) value, the label, and the function that
// writes a value to the reader. The typed kinds are BoolConfigElement, NumConfigElement,
// StringConfigElement, ListConfigElement and ConfigElementGroup; this base is what lists, the
// editor and the save loop work with.
class ConfigElement {
public:
    enum class Kind { boolean, number, text, list, group };

    virtual ~ConfigElement() = default;

    // Label and key; unique among its siblings.
    QString name;
    // Dialog tab; absent puts the element under "Other".
    std::optional<QString> category;
    // Whether the element may be edited and written, given its siblings. Always true by default.
    std::function<bool(const ConfigElementList& siblings)> isEnabled = alwaysEnabled;

    virtual Kind kind() const = 0;
    // The value is picked from the possible values rather than typed.
    virtual bool isEnum() const { return false; }
    virtual bool hasValue() const = 0;
    virtual bool hasPossibleValues() const = 0;
    // Sets the value from editor text; see the kinds for the rules.
    virtual void setValueByString(const QString& text) = 0;
    // A detached copy the dialog can edit without touching the original.
    virtual ConfigElementPtr copy() const = 0;
    // Writes the value through the setter. Fails with ArgumentError("value", "Must not be null")
    // and calls nothing when there is no value.
    virtual QCoro::Task<void> callSetter() = 0;

    // Text of the value as an editor shows it ("" when absent; list items joined by ",").
    virtual QString valueText() const = 0;
    // Texts of the possible values given the siblings; empty when there are none.
    virtual QStringList possibleValueTexts(const ConfigElementList& siblings) const = 0;
    // Takes the index-th possible value (given the siblings) as the value. Returns false, changing
    // nothing, when there is no such value or the kind is not picked from a list.
    virtual bool selectPossibleValue(const ConfigElementList& siblings, qsizetype index) = 0;
    // Whether the save loop may treat the value as unchanged: plain values compare by value; lists
    // and groups by identity (a copy of a list shares it until the value is replaced, a copy of a
    // group never does).
    virtual bool valueEquals(const ConfigElement& other) const = 0;

    bool enabledAmong(const ConfigElementList& siblings) const {
        return !isEnabled || isEnabled(siblings);
    }

    // Why the text cannot become this element's value given its siblings, or nothing when it
    // can: one line naming the element, the text and what the element takes, such as
    // `Power Ant 1 takes 0 to 30, not "abc"`. A number takes a number among the offered values,
    // a switch its two words, a list items among the offered values; an element whose offered
    // values are empty takes any value of its kind. Every path that turns outside text into a
    // value to be written asks this first.
    std::optional<QString> valueError(const QString& text, const ConfigElementList& siblings) const;
    // Sets the value from the text when valueError finds nothing; otherwise answers that error and
    // leaves the value as it was.
    std::optional<QString> setCheckedValue(const QString& text, const ConfigElementList& siblings);

    // The longest text valueError considers; a longer one is refused unread.
    static constexpr qsizetype kMaxValueText = 256;

    // "name", "value", "hasPossibleValues", "isEnum", "category", in this order.
    nlohmann::ordered_json toJson() const;
    // The text form of toJson for log lines: "{name: Q Min, value: 2, ..., category: null}".
    QString toString() const;

    static bool alwaysEnabled(const ConfigElementList&) { return true; }

protected:
    ConfigElement() = default;
    explicit ConfigElement(QString name) : name(std::move(name)) {}
    ConfigElement(const ConfigElement&) = default;
    ConfigElement& operator=(const ConfigElement&) = default;

    virtual nlohmann::ordered_json valueJson() const = 0;
    // Whether the text is a value of this kind that the siblings allow.
    virtual bool acceptsText(const QString& text, const ConfigElementList& siblings) const = 0;
    // What acceptsText takes, for the refusal: "0 to 30", "true or false", ...
    virtual QString acceptedText(const ConfigElementList& siblings) const = 0;
};

// A decimal integer written plainly: an optional "-" and digits, nothing around them; nothing
// for any other text (the empty one, blanks, "+", a fraction) or one beyond 64 bits.
std::optional<qlonglong> parseDecimalInteger(const QString& text);

// Decimal integer parsing for list items; throws FormatException for anything else, including
// the empty text.
int parseIntItem(const QString& text);

// The offered values as a refusal names them: "only 5", "10 or 100", "0 to 30" for a run of
// consecutive integers, otherwise "one of AUTO, 0, 1".
QString describeChoices(const QStringList& texts);

}  // namespace tagbench::rfid
