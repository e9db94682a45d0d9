#pragma once

#include <QString>

#include "rfid/config_element.h"

namespace tagbench::ui {

// What the operator did in an editor: typed a text that passed validation, flipped a switch, or
// picked one of the offered values (named by its text).
struct ConfigEdit {
    enum class Kind { text, toggle, choice };

    static ConfigEdit typed(QString text) { return {Kind::text, std::move(text), false}; }
    static ConfigEdit toggled(bool on) { return {Kind::toggle, QString(), on}; }
    static ConfigEdit chosen(QString text) { return {Kind::choice, std::move(text), false}; }

    // Sets the element's value: from the text, to the switch state, or to the possible value
    // (among these siblings) whose text was picked. An edit that does not fit the element
    // changes nothing.
    void applyTo(rfid::ConfigElement& element, const rfid::ConfigElementList& siblings) const;

    Kind kind;
    QString text;
    bool on;
};

}  // namespace tagbench::ui
