#pragma once

#include "rfid/typed_config_element.h"

namespace tagbench::rfid {

// Related settings written together by one reader command. The value is the list of children;
// the setter receives the (edited) children, and the children's own setters are not used for
// writing.
class ConfigElementGroup final : public TypedConfigElement<ConfigElementList, ConfigElementPtr> {
public:
    ConfigElementGroup(QString name, ConfigElementList children, Setter setter,
                       bool withDividers = false);

    bool withDividers;

    const ConfigElementList& children() const;
    // The child of that name, or nullptr.
    ConfigElementPtr child(const QString& childName) const;

    Kind kind() const override { return Kind::group; }
    // Groups change through their children only.
    void setValueByString(const QString&) override {}
    // Copies every child, so editing the copy never reaches the original's children.
    ConfigElementPtr copy() const override;

    QString valueText() const override { return QString(); }
    QStringList possibleValueTexts(const ConfigElementList&) const override { return {}; }
    bool selectPossibleValue(const ConfigElementList&, qsizetype) override { return false; }
    // Only the very same group: copies always hold new child lists.
    bool valueEquals(const ConfigElement& other) const override { return this == &other; }

protected:
    bool acceptsText(const QString&, const ConfigElementList&) const override { return false; }
    QString acceptedText(const ConfigElementList&) const override {
        return QStringLiteral("no value of its own (set one of its settings)");
    }
};

}  // namespace tagbench::rfid
