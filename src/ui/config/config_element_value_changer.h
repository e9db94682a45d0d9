#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "rfid/config_element.h"
#include "ui/config/config_edit.h"

class QAbstractButton;
class QComboBox;
class QVBoxLayout;

namespace tagbench::ui {

class CharacterFilter;
class LabeledSwitch;
class ValidatedTextField;

// The editor of one configuration element, chosen by its kind: a switch for an on/off element, a
// drop-down for an element picked from its (non-empty) possible values, a validated text field
// for everything else, and a column of child editors for a group. Edits are handed to the
// callback; the editor never changes the element itself.
class ConfigElementValueChanger : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const ConfigEdit& edit)>;
    enum class Editor { group, toggle, dropDown, textField };

    // The siblings are the list the element belongs to; they decide its possible values and
    // whether it is enabled.
    ConfigElementValueChanger(rfid::ConfigElementPtr element, rfid::ConfigElementList siblings,
                              OnChanged onChanged, QWidget* parent = nullptr);

    // Shows the element (or its edited copy) and its siblings as they are now. A text the
    // operator typed stays as typed, valid or not.
    void setElement(rfid::ConfigElementPtr element, rfid::ConfigElementList siblings);

    Editor editor() const { return m_editor; }
    // The widgets of the current editor; nullptr when the editor is of another kind.
    QAbstractButton* toggle() const;
    QComboBox* dropDown() const { return m_dropDown; }
    ValidatedTextField* textField() const { return m_textField; }
    const QList<ConfigElementValueChanger*>& childEditors() const { return m_children; }
    // The validation message the text field shows while the element may be edited, or nothing.
    // The element then still holds the last valid text, which the operator no longer sees.
    std::optional<QString> shownError() const;

private:
    static Editor editorFor(const rfid::ConfigElement& element,
                            const rfid::ConfigElementList& siblings);
    void build();
    void buildGroup();
    void buildToggle();
    void buildDropDown();
    void buildTextField();
    void refresh();
    void refreshDropDown();

    rfid::ConfigElementPtr m_element;
    rfid::ConfigElementList m_siblings;
    OnChanged m_onChanged;
    Editor m_editor;

    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    LabeledSwitch* m_toggle = nullptr;
    QComboBox* m_dropDown = nullptr;
    ValidatedTextField* m_textField = nullptr;
    CharacterFilter* m_filter = nullptr;
    QList<ConfigElementValueChanger*> m_children;
};

}  // namespace tagbench::ui
