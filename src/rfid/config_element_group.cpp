/*
 * Implements a setting made of child settings: lookup by name and a deep copy for editing. An
 * absent child list and an empty one are different states, which copy preserves although children
 * shows both as empty.
 */
#include "rfid/config_element_group.h"

namespace tagbench::rfid {

ConfigElementGroup::ConfigElementGroup(QString name, ConfigElementList children, Setter setter,
                                       bool withDividers)
    : TypedConfigElement(std::move(name), std::move(children), std::move(setter)),
      withDividers(withDividers) {}

const ConfigElementList& ConfigElementGroup::children() const {
    // Gives the returned reference something lasting to point to when there is no value.
    static const ConfigElementList none;
    return value ? *value : none;
}

ConfigElementPtr ConfigElementGroup::child(const QString& childName) const {
    for (const ConfigElementPtr& element : children()) {
        if (element && element->name == childName) {
            return element;
        }
    }
    return nullptr;
}

ConfigElementPtr ConfigElementGroup::copy() const {
    auto group =
        std::make_shared<ConfigElementGroup>(name, ConfigElementList(), setter, withDividers);
    group->category = category;
    group->isEnabled = isEnabled;
    if (value) {
        ConfigElementList copies;
        copies.reserve(value->size());
        for (const ConfigElementPtr& element : *value) {
            // Null entries stay null, so every child keeps its position.
            copies.append(element ? element->copy() : nullptr);
        }
        group->value = std::move(copies);
    } else {
        // The constructor stored an empty list, which has to be cleared to copy an absent value.
        group->value.reset();
    }
    return group;
}

}  // namespace tagbench::rfid
