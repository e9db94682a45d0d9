// The editor of one configuration element: which editor an element gets, what the operator may
// type, the validation messages, and what reaches the change callback.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "reader/config/config_tree_parts.h"
#include "rfid/bool_config_element.h"
#include "rfid/config_element_group.h"
#include "rfid/list_config_element.h"
#include "rfid/num_config_element.h"
#include "rfid/string_config_element.h"
#include "ui/config/config_element_value_changer.h"
#include "ui/config/validated_text_field.h"

using tagbench::reader::config_tree::integerRange;

namespace tagbench {
namespace {

using Editor = ui::ConfigElementValueChanger::Editor;
using IntElement = rfid::NumConfigElement<int>;
using IntList = rfid::ListConfigElement<int>;

// Builds a number element for one test row. A missing list leaves possibleValues unset, which is
// not the same as an empty list, where the function is set but offers nothing. isEnum asks for
// picking instead of typing.
std::shared_ptr<IntElement> number(std::optional<int> value, std::optional<QList<int>> possible,
                                   bool isEnum = false) {
    auto element =
        std::make_shared<IntElement>(QStringLiteral("Number"), value, IntElement::Setter(), isEnum);
    if (possible) {
        // The values are copied into the function, because it lives on in the element after the
        // argument is gone. It ignores the siblings it is given, so the offer stays the same
        // whatever they hold.
        element->possibleValues = [values = *possible](const rfid::ConfigElementList&) {
            return values;
        };
    }
    return element;
}

// The list starts with the single value 1, so its field is not empty at first; tests that type
// into it clear it beforehand. parseIntItem turns each piece of the typed text into a number.
std::shared_ptr<IntList> list(std::optional<QList<int>> possible) {
    auto element = std::make_shared<IntList>(QStringLiteral("List"), QList<int>{1},
                                             IntList::Setter(), rfid::parseIntItem);
    if (possible) {
        element->possibleValues = [values = *possible](const rfid::ConfigElementList&) {
            return values;
        };
    }
    return element;
}

// The element starts with the value "a". Tests that pick from other values have to set the value
// themselves.
std::shared_ptr<rfid::StringConfigElement> text(std::optional<QStringList> possible, bool isEnum) {
    auto element = std::make_shared<rfid::StringConfigElement>(
        QStringLiteral("Text"), QStringLiteral("a"), rfid::StringConfigElement::Setter(), isEnum);
    if (possible) {
        element->possibleValues = [values = *possible](const rfid::ConfigElementList&) {
            return values;
        };
    }
    return element;
}

// An editor on screen together with every edit it handed over.
struct EditorUnderTest {
    // Without siblings the element is handed over as its own only sibling. The callback holds
    // this, so the object has to stay where it was built and must not be copied or moved.
    explicit EditorUnderTest(rfid::ConfigElementPtr element, rfid::ConfigElementList siblings = {})
        : editor(element, siblings.isEmpty() ? rfid::ConfigElementList{element} : siblings,
                 [this](const ui::ConfigEdit& edit) { edits.append(edit); }) {
        editor.show();
    }

    // Keeps the order in which the edits came and leaves out those of switches and drop-downs.
    // Since typing goes key by key, one typed word can leave several texts, of which the last is
    // the full one.
    QStringList typedTexts() const {
        QStringList texts;
        for (const ui::ConfigEdit& edit : edits) {
            if (edit.kind == ui::ConfigEdit::Kind::text) {
                texts.append(edit.text);
            }
        }
        return texts;
    }

    ui::ConfigElementValueChanger editor;
    QList<ui::ConfigEdit> edits;
};

TEST(ConfigElementValueChangerTest, TheElementDecidesTheEditor) {
    const auto boolean = std::make_shared<rfid::BoolConfigElement>(QStringLiteral("Switch"), true);
    const auto group = std::make_shared<rfid::ConfigElementGroup>(
        QStringLiteral("Group"),
        rfid::ConfigElementList{boolean, number(3, integerRange(0, 5), true)},
        rfid::ConfigElementGroup::Setter());
    struct Case {
        const char* what;
        rfid::ConfigElementPtr element;
        Editor expected;
    };
    // A drop-down needs both the wish to pick and at least one value to offer. If either is
    // missing, the element falls back to a text field, and a list is typed even when it has
    // possible values.
    const Case cases[] = {
        {"switch", boolean, Editor::toggle},
        {"number picked from values", number(3, integerRange(0, 5), true), Editor::dropDown},
        {"number picked, but no values", number(3, QList<int>{}, true), Editor::textField},
        {"number picked, no value list", number(3, std::nullopt, true), Editor::textField},
        {"typed number with values", number(3, integerRange(0, 5), false), Editor::textField},
        {"text picked from values", text(QStringList{"a", "b"}, true), Editor::dropDown},
        {"typed text", text(std::nullopt, false), Editor::textField},
        {"list", list(integerRange(1, 4)), Editor::textField},
        {"group", group, Editor::group},
    };
    for (const Case& c : cases) {
        EditorUnderTest under(c.element);
        EXPECT_EQ(under.editor.editor(), c.expected) << c.what;
    }
    EditorUnderTest groupEditor(group);
    // The size is asserted first, because the next two lines index into the list. The child
    // editors come in the order of the group's elements, and each is chosen by the same rules as
    // an editor standing alone.
    ASSERT_EQ(groupEditor.editor.childEditors().size(), 2);
    EXPECT_EQ(groupEditor.editor.childEditors()[0]->editor(), Editor::toggle);
    EXPECT_EQ(groupEditor.editor.childEditors()[1]->editor(), Editor::dropDown);
}

TEST(ConfigElementValueChangerTest, TypedTextIsValidatedAndOnlyValidTextIsHandedOver) {
    struct Case {
        const char* what;
        rfid::ConfigElementPtr element;
        QString typed;
        QString error;  // empty: valid
    };
    // The message depends on the kind of element and on its values: a list with four values names
    // them all, while one with eight names only the bounds. In "1,44" each character could be
    // typed, but the piece 44 is not an offered value.
    const Case cases[] = {
        {"number in range", number(std::nullopt, integerRange(0, 255)), "255", ""},
        {"number above range", number(std::nullopt, integerRange(0, 255)), "300",
         "Value must be between 0 and 255"},
        {"number without values", number(std::nullopt, std::nullopt), "99999", ""},
        {"empty number without values", number(std::nullopt, std::nullopt), "", ""},
        {"list of few values", list(integerRange(1, 4)), "1,44",
         "Only the following values are valid: 1, 2, 3, 4"},
        {"list of many values", list(integerRange(1, 8)), "1,18",
         "Only values between 1 and 8 are valid"},
        {"list ending in a comma", list(integerRange(1, 8)), "1,",
         "Only values between 1 and 8 are valid"},
        {"list with an empty piece", list(integerRange(1, 8)), "1,,2",
         "Only values between 1 and 8 are valid"},
        {"valid list", list(integerRange(1, 8)), "4,1,8", ""},
        {"text outside its values", text(QStringList{"a", "b"}, false), "c",
         "Value must be one of a, b"},
        {"text among its values", text(QStringList{"a", "b"}, false), "b", ""},
        {"free text", text(std::nullopt, false), "anything", ""},
    };
    for (const Case& c : cases) {
        EditorUnderTest under(c.element);
        ui::ValidatedTextField* field = under.editor.textField();
        ASSERT_TRUE(field) << c.what;
        // List and text elements start with a value of their own, "1" or "a", which would
        // otherwise stand in front of the typed text.
        field->lineEdit()->clear();
        // Clearing the field may itself hand over an edit, so the record is emptied before the
        // typing that counts.
        under.edits.clear();
        QTest::keyClicks(field->lineEdit(), c.typed);
        // The field must hold the whole typed text. This shows that the filter dropped nothing and
        // that the message below comes from validation.
        EXPECT_EQ(field->text(), c.typed) << c.what;
        EXPECT_EQ(field->errorText(), c.error) << c.what;
        if (c.error.isEmpty()) {
            // With no edits the index is -1 and value() returns an empty string. That is right for
            // the row that types nothing, while any other valid row fails here if its text was not
            // handed over.
            EXPECT_EQ(under.typedTexts().value(under.typedTexts().size() - 1), c.typed) << c.what;
        } else {
            // Only the full text has to be absent. On the way to "300" the field holds "3" and
            // "30", which are within 0 to 255 and may be handed over.
            EXPECT_FALSE(under.typedTexts().contains(c.typed)) << c.what;
        }
    }
}

TEST(ConfigElementValueChangerTest, ListTextTheElementCannotParseIsRefused) {
    // Without possible values every text would pass the rule, but an empty piece is no number:
    // it must stay in the field with a message instead of failing inside the edit.
    EditorUnderTest under(list(std::nullopt));
    ui::ValidatedTextField* field = under.editor.textField();
    field->lineEdit()->clear();
    under.edits.clear();
    // A comma is the one character that a list without values lets through, and it splits into two
    // empty pieces.
    QTest::keyClicks(field->lineEdit(), ",");
    EXPECT_EQ(field->text(), ",");
    // Only the presence of a message is checked, not its wording.
    EXPECT_FALSE(field->errorText().isEmpty());
    EXPECT_TRUE(under.edits.isEmpty());
}

TEST(ConfigElementValueChangerTest, FiltersDropWhatCannotBeTyped) {
    struct Case {
        const char* what;
        rfid::ConfigElementPtr element;
        QString typed;
        QString shown;
    };
    // The filter works on single characters, not on finished values. For the values 1, 2 and 4 the
    // input "1,3;2 4" loses the 3, the semicolon and the space and leaves "1,24", although 24 is
    // not an offered value. Without values no digit is known, so only the comma remains.
    const Case cases[] = {
        {"letter into a number", number(std::nullopt, integerRange(0, 255)), "x", ""},
        {"mixed into a number", number(std::nullopt, integerRange(0, 255)), "1a2-", "12"},
        {"list takes value digits and commas", list(QList<int>{1, 2, 4}), "1,3;2 4", "1,24"},
        {"list without values takes commas only", list(std::nullopt), "1,2", ","},
        {"free text takes anything", text(std::nullopt, false), "a-b c", "a-b c"},
    };
    for (const Case& c : cases) {
        EditorUnderTest under(c.element);
        QLineEdit* edit = under.editor.textField()->lineEdit();
        // Starting values such as "1" and "a" have to go, since the whole text of the field is
        // compared with the expected one.
        edit->clear();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.shown) << c.what;
    }
}

TEST(ConfigElementValueChangerTest, StartingTextIsTheValueAndIsNoEdit) {
    auto element = std::make_shared<IntList>(QStringLiteral("Mux"), QList<int>{2, 1, 3},
                                             IntList::Setter(), rfid::parseIntItem);
    EditorUnderTest listEditor(element);
    // The values keep their own order and are not sorted, and an absent number gives an empty
    // field instead of a zero.
    EXPECT_EQ(listEditor.editor.textField()->text(), "2,1,3");
    EditorUnderTest absentNumber(number(std::nullopt, std::nullopt));
    EXPECT_EQ(absentNumber.editor.textField()->text(), "");
    // Filling the field with the starting text must not reach the callback; otherwise merely
    // opening an editor would count as a change.
    EXPECT_TRUE(listEditor.edits.isEmpty());
    EXPECT_TRUE(absentNumber.edits.isEmpty());
}

TEST(ConfigElementValueChangerTest, SwitchReactsOnlyWhenEnabledAndHoldingAValue) {
    auto on = std::make_shared<rfid::BoolConfigElement>(QStringLiteral("On"), true);
    EditorUnderTest flipped(on);
    ASSERT_TRUE(flipped.editor.toggle());
    EXPECT_TRUE(flipped.editor.toggle()->isChecked());
    // The switch starts on, so one click has to hand over exactly one edit, carrying the new
    // state, off.
    QTest::mouseClick(flipped.editor.toggle(), Qt::LeftButton);
    ASSERT_EQ(flipped.edits.size(), 1);
    EXPECT_EQ(flipped.edits[0].kind, ui::ConfigEdit::Kind::toggle);
    EXPECT_FALSE(flipped.edits[0].on);

    // Built without a value, the element has nothing to flip: the switch is shown off and
    // disabled, and the click leaves no edit.
    auto absent = std::make_shared<rfid::BoolConfigElement>(QStringLiteral("Absent"));
    EditorUnderTest withoutValue(absent);
    EXPECT_FALSE(withoutValue.editor.toggle()->isChecked());
    EXPECT_FALSE(withoutValue.editor.toggle()->isEnabled());
    QTest::mouseClick(withoutValue.editor.toggle(), Qt::LeftButton);
    EXPECT_TRUE(withoutValue.edits.isEmpty());

    auto locked = std::make_shared<rfid::BoolConfigElement>(QStringLiteral("Locked"), false);
    // The condition is set before the editor is built, so that the editor already finds the
    // element disabled when it first shows it.
    locked->isEnabled = [](const rfid::ConfigElementList&) { return false; };
    EditorUnderTest disabled(locked);
    QTest::mouseClick(disabled.editor.toggle(), Qt::LeftButton);
    EXPECT_TRUE(disabled.edits.isEmpty());
}

TEST(ConfigElementValueChangerTest, DropDownOffersThePossibleValuesAndPassesTheChoice) {
    auto session = text(QStringList{"AUTO", "0", "1", "2", "3"}, true);
    // text() starts with "a", which is not among the values offered here, so an offered one is set
    // for the box to show.
    session->value = QStringLiteral("1");
    EditorUnderTest under(session);
    QComboBox* box = under.editor.dropDown();
    ASSERT_TRUE(box);
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    EXPECT_EQ(items, (QStringList{"AUTO", "0", "1", "2", "3"}));
    EXPECT_EQ(box->currentText(), "1");
    EXPECT_TRUE(box->isEnabled());

    // Calling the signal directly stands for the operator's pick. The argument is the index, and 0
    // is "AUTO" in the list checked above.
    box->activated(0);
    ASSERT_EQ(under.edits.size(), 1);
    EXPECT_EQ(under.edits[0].kind, ui::ConfigEdit::Kind::choice);
    // Applied to the element, the choice takes the offered value itself.
    under.edits[0].applyTo(*session, {session});
    EXPECT_EQ(session->value, QStringLiteral("AUTO"));

    session->isEnabled = [](const rfid::ConfigElementList&) { return false; };
    // The new condition is put to the editor by showing the element again. The check then uses the
    // box fetched earlier, so the editor has to keep the same drop-down while the kind of editor
    // does not change.
    under.editor.setElement(session, {session});
    EXPECT_FALSE(box->isEnabled());
}

TEST(ConfigElementValueChangerTest, ShownAnewTheEditorFollowsItsSiblingsAndKeepsTypedText) {
    // Possible values that follow a sibling, as the start value of a range follows its bounds.
    auto low = std::make_shared<IntElement>(QStringLiteral("Low"), 2);
    auto start =
        std::make_shared<IntElement>(QStringLiteral("Start"), 3, IntElement::Setter(), true);
    // The lower bound is looked up among the siblings on each call, with 0 if none has a value.
    // With Low at 2 the offer is 2, 3, 4 and 5, hence the four entries expected below.
    start->possibleValues = [](const rfid::ConfigElementList& siblings) {
        return integerRange(
            rfid::siblingValue<IntElement>(siblings, QStringLiteral("Low")).value_or(0), 5);
    };
    const rfid::ConfigElementList siblings{low, start};
    EditorUnderTest picked(start, siblings);
    EXPECT_EQ(picked.editor.dropDown()->count(), 4);

    // A copy is changed, so the original Low keeps its 2. The cast is needed to reach the typed
    // value through the pointer that copy() returns.
    auto raisedLow = std::static_pointer_cast<IntElement>(low->copy());
    raisedLow->value = 4;
    picked.editor.setElement(start, {raisedLow, start});
    QComboBox* box = picked.editor.dropDown();
    // With Low at 4 only 4 and 5 remain. The value 3 is not among them, so nothing is selected,
    // and the editor does not quietly pick another value.
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "4");
    EXPECT_EQ(box->currentIndex(), -1) << "3 is no longer offered";
    EXPECT_TRUE(picked.edits.isEmpty()) << "showing anew is no edit";

    // Once no value is offered any more, the element is typed instead.
    raisedLow->value = 9;
    // With Low at 9 the range from 9 to 5 is empty. The editor changes its kind in place and shows
    // the value 3, which the element held all along, in the text field.
    picked.editor.setElement(start, {raisedLow, start});
    EXPECT_EQ(picked.editor.editor(), Editor::textField);
    EXPECT_EQ(picked.editor.textField()->text(), "3");

    EditorUnderTest typed(number(7, integerRange(0, 255)));
    // The keys go in behind the starting "7", which makes "700", a text outside 0 to 255.
    QTest::keyClicks(typed.editor.textField()->lineEdit(), "00");
    // A new element with the value 7 is shown, yet the field keeps "700" and its message.
    // Resetting it to the element's value would throw away what the operator is still typing. The
    // empty sibling list does no harm, since these possible values ignore it.
    typed.editor.setElement(number(7, integerRange(0, 255)), {});
    EXPECT_EQ(typed.editor.textField()->text(), "700");
    EXPECT_EQ(typed.editor.textField()->errorText(), "Value must be between 0 and 255");
}

}  // namespace
}  // namespace tagbench
