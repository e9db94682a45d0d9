/*
 * Builds the input widget for one configuration element and reports what the operator does with it
 * as a ConfigEdit through a callback. build() creates the widgets for the current kind of editor
 * and ends in refresh(), which brings the state that depends on the element and its siblings up to
 * date. Later calls of setElement() take only the refresh while the kind and the number of
 * children still fit, and build anew otherwise. A group holds nested editors of this same class,
 * which share its callback.
 */
#include "ui/config/config_element_value_changer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "rfid/config_element_group.h"
#include "ui/config/character_filter.h"
#include "ui/config/config_text_rule.h"
#include "ui/config/validated_text_field.h"
#include "ui/controls/labeled_switch.h"

namespace tagbench::ui {

namespace {

constexpr int kToggleSpace = 10;
constexpr int kTextFieldSpace = 20;
const QMargins kTextInnerSpace(8, 8, 32, 8);

}  // namespace

// Members are initialised in the order the header declares them, and the parameters are moved
// from: m_editor is worked out from m_element and m_siblings, so those two must stay declared
// before it. The element must not be null, as it is dereferenced here.
ConfigElementValueChanger::ConfigElementValueChanger(rfid::ConfigElementPtr element,
                                                     rfid::ConfigElementList siblings,
                                                     OnChanged onChanged, QWidget* parent)
    : QWidget(parent),
      m_element(std::move(element)),
      m_siblings(std::move(siblings)),
      m_onChanged(std::move(onChanged)),
      m_editor(editorFor(*m_element, m_siblings)),
      m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    build();
}

// An enumeration with no possible values among the present siblings gets the text field, so the
// kind of editor can change when a sibling is edited. setElement() therefore asks again each time.
ConfigElementValueChanger::Editor ConfigElementValueChanger::editorFor(
    const rfid::ConfigElement& element, const rfid::ConfigElementList& siblings) {
    switch (element.kind()) {
        case rfid::ConfigElement::Kind::group:
            return Editor::group;
        case rfid::ConfigElement::Kind::boolean:
            return Editor::toggle;
        default:
            return element.isEnum() && !element.possibleValueTexts(siblings).isEmpty()
                       ? Editor::dropDown
                       : Editor::textField;
    }
}

QAbstractButton* ConfigElementValueChanger::toggle() const {
    return m_toggle ? m_toggle->switchButton() : nullptr;
}

// A disabled element reports nothing, even if its field holds a refused text: the operator could
// not correct it, and an error reported here stops the dialog's save.
std::optional<QString> ConfigElementValueChanger::shownError() const {
    if (!m_textField || m_textField->isValid() || !m_element->enabledAmong(m_siblings)) {
        return std::nullopt;
    }
    return m_textField->errorText();
}

void ConfigElementValueChanger::setElement(rfid::ConfigElementPtr element,
                                           rfid::ConfigElementList siblings) {
    m_element = std::move(element);
    m_siblings = std::move(siblings);
    const Editor wanted = editorFor(*m_element, m_siblings);
    const bool sameChildren =
        m_editor != Editor::group ||
        static_cast<rfid::ConfigElementGroup&>(*m_element).children().size() == m_children.size();
    if (wanted == m_editor && sameChildren) {
        refresh();
        return;
    }
    // The possible values came or went with a sibling's edit: the element needs the other editor.
    m_editor = wanted;
    build();
}

void ConfigElementValueChanger::build() {
    // A rebuild can start from a signal of the old widgets, when an edit's callback leads back to
    // setElement(). Deleting them at once would destroy the sender in the middle of its own call,
    // so they are hidden now and deleted once control is back in the event loop.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    // The accessors return these pointers, so those of the previous kind must not outlive its
    // widgets.
    m_toggle = nullptr;
    m_dropDown = nullptr;
    m_textField = nullptr;
    m_filter = nullptr;
    m_children.clear();
    m_layout->addWidget(m_content);
    switch (m_editor) {
        case Editor::group:
            buildGroup();
            break;
        case Editor::toggle:
            buildToggle();
            break;
        case Editor::dropDown:
            buildDropDown();
            break;
        case Editor::textField:
            buildTextField();
            break;
    }
    // The row's label stands beside the editor; a screen reader needs the name on the control.
    for (QWidget* control : m_content->findChildren<QWidget*>()) {
        const bool interactive = qobject_cast<QAbstractButton*>(control) ||
                                 qobject_cast<QLineEdit*>(control) ||
                                 qobject_cast<QComboBox*>(control);
        // findChildren goes down into nested editors too. In a group these have already named
        // their controls in their own build(), and the check for an empty name keeps the group's
        // name from replacing the child's.
        if (interactive && control->accessibleName().isEmpty()) {
            control->setAccessibleName(m_element->name);
        }
    }
    refresh();
}

void ConfigElementValueChanger::buildGroup() {
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    const rfid::ConfigElementList& children =
        static_cast<rfid::ConfigElementGroup&>(*m_element).children();
    for (const rfid::ConfigElementPtr& child : children) {
        // The group's children are each other's siblings, so a child's possible values and enabled
        // state follow from this list, not from the group's own siblings.
        auto* editor = new ConfigElementValueChanger(child, children, m_onChanged, m_content);
        column->addWidget(editor);
        m_children.append(editor);
    }
}

void ConfigElementValueChanger::buildToggle() {
    auto* row = new QVBoxLayout(m_content);
    row->setContentsMargins(0, kToggleSpace, 0, kToggleSpace);
    m_toggle = new LabeledSwitch(QString(), m_content);
    row->addWidget(m_toggle, 0, Qt::AlignLeft);
    connect(m_toggle, &LabeledSwitch::toggled, this, [this](bool on) {
        if (m_onChanged) {
            m_onChanged(ConfigEdit::toggled(on));
        }
    });
}

void ConfigElementValueChanger::buildDropDown() {
    auto* row = new QVBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    m_dropDown = new QComboBox(m_content);
    m_dropDown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_dropDown);
    // activated: the operator's choices only, not the refreshes below.
    connect(m_dropDown, &QComboBox::activated, this, [this](int index) {
        if (m_onChanged && index >= 0) {
            m_onChanged(ConfigEdit::chosen(m_dropDown->itemText(index)));
        }
    });
}

void ConfigElementValueChanger::buildTextField() {
    auto* row = new QVBoxLayout(m_content);
    row->setContentsMargins(0, kTextFieldSpace, 0, kTextFieldSpace);
    m_textField = new ValidatedTextField(m_content);
    m_textField->lineEdit()->setAlignment(Qt::AlignCenter);
    m_textField->lineEdit()->setTextMargins(kTextInnerSpace);
    row->addWidget(m_textField);
    // Set before the filter, the rule and the callback: the starting text is the reader's value,
    // not an edit, and is shown as it is.
    m_textField->setText(m_element->valueText());
    if (const auto allowed = configInputCharacters(*m_element, m_siblings)) {
        m_filter = new CharacterFilter(*allowed, m_textField);
        m_textField->setInputFilter(m_filter);
    }
    m_textField->setRule(
        [this](const QString& text) { return configTextError(*m_element, m_siblings, text); });
    m_textField->setValidatesWhileTyping(true);
    connect(m_textField, &ValidatedTextField::textChanged, this, [this](const QString& text) {
        // A refused text is not reported, so the element keeps its last valid value while the
        // field shows what was typed.
        if (m_onChanged && m_textField->isValid()) {
            m_onChanged(ConfigEdit::typed(text));
        }
    });
}

void ConfigElementValueChanger::refresh() {
    const bool enabled = m_element->enabledAmong(m_siblings);
    switch (m_editor) {
        case Editor::group: {
            const rfid::ConfigElementList& children =
                static_cast<rfid::ConfigElementGroup&>(*m_element).children();
            // Pairs editors and elements by position. setElement() lets only an equal number of
            // children through to this point, and build() has just made one editor for each.
            for (qsizetype i = 0; i < m_children.size(); ++i) {
                m_children[i]->setElement(children[i], children);
            }
            break;
        }
        case Editor::toggle:
            m_toggle->setValue(m_element->valueText() == QLatin1String("true"));
            m_toggle->switchButton()->setEnabled(enabled && m_element->hasValue());
            break;
        case Editor::dropDown:
            refreshDropDown();
            m_dropDown->setEnabled(enabled);
            break;
        case Editor::textField:
            // The characters a list accepts come from its possible values, which may have changed
            // with a sibling. The text itself is left alone here, so typing is not disturbed.
            if (m_filter) {
                m_filter->setAllowed(
                    configInputCharacters(*m_element, m_siblings).value_or(QString()));
            }
            m_textField->lineEdit()->setEnabled(enabled);
            break;
    }
}

void ConfigElementValueChanger::refreshDropDown() {
    // Refilling the list moves the current index by itself; with signals blocked, no listener
    // takes that for a change.
    const QSignalBlocker quiet(m_dropDown);
    const QStringList texts = m_element->possibleValueTexts(m_siblings);
    QStringList shown;
    for (int i = 0; i < m_dropDown->count(); ++i) {
        shown.append(m_dropDown->itemText(i));
    }
    if (shown != texts) {
        m_dropDown->clear();
        m_dropDown->addItems(texts);
        for (int i = 0; i < m_dropDown->count(); ++i) {
            m_dropDown->setItemData(i, Qt::AlignCenter, Qt::TextAlignmentRole);
        }
    }
    // A value the offered list no longer holds shows as no selection.
    m_dropDown->setCurrentIndex(m_element->hasValue() ? texts.indexOf(m_element->valueText()) : -1);
}

}  // namespace tagbench::ui
