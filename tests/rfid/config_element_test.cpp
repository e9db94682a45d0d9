/*
 * Checks the configuration elements (bool, number, string, list and group) through the operations
 * they share: running the setter, taking a value from text, copying, offering possible values and
 * turning into text or JSON. Setters are coroutines, so tests run them to completion with
 * QCoro::waitFor and record the values that arrive in a SetterSpy. Expected failures go through
 * failureOf, which captures the exception, and failureAs, which hands it back as a typed object.
 * Elements are held by shared pointer, so several tests change one through one pointer and check
 * what another element or a lookup then sees.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <stdexcept>

#include "rfid/bool_config_element.h"
#include "rfid/config_element_group.h"
#include "rfid/hex_string.h"
#include "rfid/list_config_element.h"
#include "rfid/num_config_element.h"
#include "rfid/string_config_element.h"

using namespace tagbench;

namespace {

// Records what reaches a setter, so a test can tell "not called" from "called with nothing".
template <typename V>
struct SetterSpy {
    // Holds one entry per setter call, in call order.
    QList<V> calls;
    // The returned function keeps a pointer to this spy, so the spy must stay in place and outlive
    // each element, or copy of an element, whose setter is still to be run. The tests declare
    // their spies before the elements for that reason.
    std::function<QCoro::Task<void>(V)> setter() {
        return [this](V value) -> QCoro::Task<void> {
            calls.append(std::move(value));
            co_return;
        };
    }
};

// QCoro::waitFor never returns when the task throws, so failures are caught inside a wrapper.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task) {
    // Stays null when the task succeeds, which is how the caller tells success from failure.
    std::exception_ptr failure;
    // The task and the error slot go in as parameters rather than captures, because parameters are
    // moved or bound into the coroutine frame while captures stay behind in the closure object.
    // The reference to the local is good because waitFor does not return before the wrapper has
    // finished.
    QCoro::waitFor([](QCoro::Task<T> running, std::exception_ptr& error) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            // Swallowing the exception here lets the wrapper end normally, so waitFor returns and
            // the stored pointer carries the failure out.
            error = std::current_exception();
        }
    }(std::move(task), failure));
    return failure;
}

// Returns the failure as a copy of type E, so a test can inspect it like any value. An exception
// of another type matches no handler and leaves this function, which makes the calling test fail.
template <typename E>
E failureAs(QCoro::Task<void> task) {
    const std::exception_ptr failure = failureOf(std::move(task));
    // This check must come first, since rethrowing a null exception_ptr is undefined. It also
    // stands outside the try block, so the logic_error cannot be mistaken for the expected E.
    if (!failure) {
        throw std::logic_error("the task succeeded");
    }
    try {
        std::rethrow_exception(failure);
    } catch (const E& e) {
        return e;
    }
}

// Returns the base pointer, so callers work through the common interface and must cast to reach
// the typed value. The element has no setter, and without a second argument it has no value.
rfid::ConfigElementPtr intList(const QString& name, std::optional<QList<int>> value = {}) {
    return std::make_shared<rfid::ListConfigElement<int>>(name, std::move(value), nullptr,
                                                          rfid::parseIntItem);
}

// Each element here does have a setter, so the error can only come from the missing value.
TEST(CallSetter, WithoutValueFailsAndLeavesTheSetterAlone) {
    SetterSpy<bool> bools;
    SetterSpy<int> ints;
    SetterSpy<QString> texts;
    SetterSpy<QList<int>> lists;
    SetterSpy<rfid::ConfigElementList> groups;
    auto group = std::make_shared<rfid::ConfigElementGroup>("Group", rfid::ConfigElementList{},
                                                            groups.setter());
    // The group is built from an empty list, so its value is cleared afterwards to bring it to the
    // same state as the elements built with nullopt.
    group->value.reset();
    const rfid::ConfigElementPtr elements[] = {
        std::make_shared<rfid::BoolConfigElement>("Bool", std::nullopt, bools.setter()),
        std::make_shared<rfid::NumConfigElement<int>>("Num", std::nullopt, ints.setter()),
        std::make_shared<rfid::StringConfigElement>("String", std::nullopt, texts.setter()),
        std::make_shared<rfid::ListConfigElement<int>>("List", std::nullopt, lists.setter(),
                                                       rfid::parseIntItem),
        group,
    };
    for (const auto& element : elements) {
        // The same argument name and message are expected from each kind, so callers need not know
        // which kind they hold.
        const auto error = failureAs<rfid::ArgumentError>(element->callSetter());
        EXPECT_EQ(error.argumentName(), QStringLiteral("value")) << element->name.toStdString();
        EXPECT_EQ(error.message(), QStringLiteral("Must not be null"));
    }
    EXPECT_TRUE(bools.calls.isEmpty());
    EXPECT_TRUE(ints.calls.isEmpty());
    EXPECT_TRUE(texts.calls.isEmpty());
    EXPECT_TRUE(lists.calls.isEmpty());
    EXPECT_TRUE(groups.calls.isEmpty());
}

// Covers the other outcomes of callSetter: the value reaches the setter once, an exception thrown
// by the setter arrives unchanged, and a value without a setter fails with an error naming the
// setter.
TEST(CallSetter, PassesTheValueAndPropagatesTheSettersFailure) {
    SetterSpy<int> ints;
    rfid::NumConfigElement<int> power("Power", 27, ints.setter());
    QCoro::waitFor(power.callSetter());
    EXPECT_EQ(ints.calls, QList<int>{27});

    SetterSpy<rfid::ConfigElementList> groups;
    auto child = std::make_shared<rfid::NumConfigElement<int>>("Q Min", 2);
    rfid::ConfigElementGroup q("Q Value", {child}, groups.setter(), true);
    QCoro::waitFor(q.callSetter());
    ASSERT_EQ(groups.calls.size(), 1);
    // The setter of a group receives the child pointers themselves, not copies: this compares
    // addresses.
    EXPECT_EQ(groups.calls.first().first(), child);

    rfid::StringConfigElement region("Region", QStringLiteral("FCC"),
                                     [](QString) -> QCoro::Task<void> {
                                         // The co_return after the throw is never reached, but it
                                         // makes the lambda a coroutine. Without it the lambda
                                         // would be a plain function that throws while being
                                         // called, instead of a task that fails when awaited.
                                         throw std::runtime_error("Command failed with: ERROR");
                                         co_return;
                                     });
    // The exception returned by failureAs is a temporary that lives until the comparison is over,
    // so the pointer from what() is still valid there.
    EXPECT_STREQ(failureAs<std::runtime_error>(region.callSetter()).what(),
                 "Command failed with: ERROR");

    rfid::StringConfigElement noSetter("Session", QStringLiteral("1"));
    EXPECT_EQ(failureAs<rfid::ArgumentError>(noSetter.callSetter()).argumentName(),
              QStringLiteral("setter"));
}

TEST(SetValueByString, BoolAcceptsOnlyTheExactWords) {
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"true", true},          {"false", false},      {"True", std::nullopt},
        {"FALSE", std::nullopt}, {"", std::nullopt},    {" true", std::nullopt},
        {"1", std::nullopt},     {"yes", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        // Starting from true makes a rejected text visible: the result is nullopt, so the old
        // value is cleared rather than kept, and no exception is thrown.
        rfid::BoolConfigElement element("Fast Id", true);
        element.setValueByString(QString::fromLatin1(text));
        EXPECT_EQ(element.value, expected) << '"' << text << '"';
    }
}

TEST(SetValueByString, Numbers) {
    // Only a text that is a whole number from end to end counts: "12a" and "1.5" give no value
    // instead of 12 or 1. "007" is read as decimal 7, and 99999999999 is beyond the largest 32-bit
    // int, 2147483647.
    const std::pair<const char*, std::optional<int>> intCases[] = {
        {"42", 42},
        {"0", 0},
        {"-3", -3},
        {"007", 7},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"12a", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& [text, expected] : intCases) {
        // The starting value 222 appears in no case, so neither a kept old value nor a lucky match
        // can pass.
        rfid::NumConfigElement<int> element("Rf Mode", 222);
        element.setValueByString(QString::fromLatin1(text));
        EXPECT_EQ(element.value, expected) << '"' << text << '"';
    }
    const std::pair<const char*, std::optional<double>> doubleCases[] = {
        {"1.5", 1.5}, {"3", 3.0}, {"", std::nullopt}, {"x", std::nullopt}};
    for (const auto& [text, expected] : doubleCases) {
        rfid::NumConfigElement<double> element("Ratio");
        element.setValueByString(QString::fromLatin1(text));
        EXPECT_EQ(element.value, expected) << '"' << text << '"';
    }
}

TEST(SetValueByString, StringTakesTheTextAsIs) {
    rfid::StringConfigElement element("Session", QStringLiteral("AUTO"));
    element.setValueByString(QStringLiteral(" 2 "));
    EXPECT_EQ(element.value, QStringLiteral(" 2 "));
    element.setValueByString(QString());
    // The optional must hold a string here, since an optional without a value never equals a
    // QString. Clearing the text therefore gives an empty value, unlike bools and numbers, where
    // an empty text removes the value.
    EXPECT_EQ(element.value, QString());
}

TEST(SetValueByString, ListParsesEveryPieceUntrimmed) {
    QStringList seen;
    // The parser notes each piece before it parses, so the list shows also the piece that made it
    // throw. It captures the list by reference, which is why that list is declared before the
    // element.
    rfid::ListConfigElement<int> element("Mux Sequence", QList<int>{1}, nullptr,
                                         [&seen](const QString& piece) {
                                             seen.append(piece);
                                             return rfid::parseIntItem(piece);
                                         });
    element.setValueByString(QStringLiteral("1,2,4"));
    EXPECT_EQ(element.value, (QList<int>{1, 2, 4}));
    EXPECT_EQ(element.valueText(), QStringLiteral("1,2,4"));

    seen.clear();
    // The text splits into "1", "" and "2". The parser throws on the second piece, so "2" is never
    // seen, and the items already parsed do not reach the value.
    EXPECT_THROW(element.setValueByString(QStringLiteral("1,,2")), rfid::FormatException);
    EXPECT_EQ(seen, (QStringList{"1", ""}));          // the empty piece reached the parser
    EXPECT_EQ(element.value, (QList<int>{1, 2, 4}));  // a rejected text changes nothing

    seen.clear();
    // No exception is expected here, so parseIntItem takes the leading blank in " 2".
    element.setValueByString(QStringLiteral("1, 2"));
    EXPECT_EQ(seen, (QStringList{"1", " 2"}));  // pieces arrive as typed; the parser decides
    EXPECT_THROW(element.setValueByString(QStringLiteral("1,x")), rfid::FormatException);
    // An empty text is an error too, not a way to enter an empty list.
    EXPECT_THROW(element.setValueByString(QString()), rfid::FormatException);
}

TEST(Copy, GroupChildrenAreCopiedNotShared) {
    auto min = std::make_shared<rfid::NumConfigElement<int>>("Q Min", 2);
    auto max = std::make_shared<rfid::NumConfigElement<int>>("Q Max", 6);
    rfid::ConfigElementGroup source("Q Value", {min, max}, nullptr, true);
    source.category = QStringLiteral("Inventory Options");
    source.isEnabled = [](const rfid::ConfigElementList&) { return false; };

    // copy() returns the base pointer. The static cast is right only because copying a group
    // yields a group; nothing checks it at run time.
    const auto copy = std::static_pointer_cast<rfid::ConfigElementGroup>(source.copy());
    ASSERT_EQ(copy->children().size(), 2);
    // Compares pointers: the copied child must be another object, even though its contents match
    // at this point.
    EXPECT_NE(copy->children().at(0), min);
    // Writing 9 into the copy's child while the source's child stays at 2 is the actual proof that
    // the children are separate.
    copy->child("Q Min")->setValueByString(QStringLiteral("9"));

    EXPECT_EQ(min->value, 2);
    EXPECT_EQ(std::static_pointer_cast<rfid::NumConfigElement<int>>(copy->child("Q Min"))->value,
              9);
    EXPECT_TRUE(copy->withDividers);
    EXPECT_EQ(copy->category, QStringLiteral("Inventory Options"));
    EXPECT_FALSE(copy->enabledAmong({}));
    EXPECT_FALSE(copy->isEnum());
    EXPECT_FALSE(copy->valueEquals(source));  // a group always counts as changed
    EXPECT_TRUE(source.valueEquals(source));
    // An unknown name gives a null pointer, so the result of child() may be dereferenced directly
    // only when the name is sure to exist, as with "Q Min" above.
    EXPECT_EQ(copy->child("Nope"), nullptr);
}

// For lists, valueEquals asks whether both elements still hold the same list, not whether the
// items match. A fresh copy is equal; after setting "1,2" on it the items are the same as in the
// source, yet it counts as changed.
TEST(Copy, ListSharesItsValueUntilReplaced) {
    const auto source = intList("Mux Sequence", QList<int>{1, 2});
    const auto copy = source->copy();
    EXPECT_TRUE(copy->valueEquals(*source));

    copy->setValueByString(QStringLiteral("1,2"));  // same items, but a new list
    EXPECT_FALSE(copy->valueEquals(*source));
    copy->setValueByString(QStringLiteral("3,1"));
    // The copy has been set twice by now, so the source keeping 1, 2 shows that setting replaces
    // the copy's list and does not write into the shared one.
    EXPECT_EQ(std::static_pointer_cast<rfid::ListConfigElement<int>>(source)->value,
              (QList<int>{1, 2}));
    EXPECT_FALSE(copy->isEnum());
}

TEST(Copy, ScalarsKeepTheirFieldsAndBoolDropsPossibleValues) {
    SetterSpy<QString> texts;
    rfid::StringConfigElement region("Region", QStringLiteral("ETSI"), texts.setter(), true);
    region.category = QStringLiteral("Inventory Options");
    region.possibleValues = [](const rfid::ConfigElementList&) {
        return QList<QString>{"ETSI", "FCC"};
    };
    // The answer depends on the length of the list passed in, so the two checks below show that
    // the copied predicate gets the siblings of the call: two null entries give true, none gives
    // false.
    region.isEnabled = [](const rfid::ConfigElementList& siblings) { return siblings.size() == 2; };
    const auto copy = std::static_pointer_cast<rfid::StringConfigElement>(region.copy());
    EXPECT_EQ(copy->name, QStringLiteral("Region"));
    EXPECT_EQ(copy->value, QStringLiteral("ETSI"));
    EXPECT_TRUE(copy->isEnum());
    EXPECT_EQ(copy->category, QStringLiteral("Inventory Options"));
    EXPECT_EQ(copy->possibleValueTexts({}), (QStringList{"ETSI", "FCC"}));
    EXPECT_TRUE(copy->enabledAmong({nullptr, nullptr}));
    EXPECT_FALSE(copy->enabledAmong({}));
    // Unlike lists and groups, scalars compare by content, so the copy is equal until its text
    // becomes "FCC".
    EXPECT_TRUE(copy->valueEquals(region));
    copy->setValueByString(QStringLiteral("FCC"));
    EXPECT_FALSE(copy->valueEquals(region));
    EXPECT_EQ(region.value, QStringLiteral("ETSI"));
    QCoro::waitFor(copy->callSetter());
    EXPECT_EQ(texts.calls, QList<QString>{"FCC"});  // the setter travels with the copy

    rfid::BoolConfigElement fastId("Fast Id", false);
    // Possible values are not carried over when a bool element is copied, whereas the string
    // element above keeps them. The category survives in both.
    fastId.possibleValues = [](const rfid::ConfigElementList&) { return QList<bool>{true, false}; };
    fastId.category = QStringLiteral("Advanced Settings");
    const auto boolCopy = fastId.copy();
    EXPECT_TRUE(fastId.hasPossibleValues());
    EXPECT_FALSE(boolCopy->hasPossibleValues());
    EXPECT_EQ(boolCopy->category, QStringLiteral("Advanced Settings"));
    EXPECT_TRUE(boolCopy->valueEquals(fastId));
    EXPECT_FALSE(boolCopy->valueEquals(region));  // different kinds never match
}

// Possible values are computed afresh from the siblings at each call, so they change as soon as
// another element does, with no notification between the two.
TEST(PossibleValues, FollowTheSiblingsGivenAtTheCall) {
    auto min = std::make_shared<rfid::NumConfigElement<int>>("Q Min", 2);
    auto start = std::make_shared<rfid::NumConfigElement<int>>("Q Start", 4);
    start->possibleValues = [](const rfid::ConfigElementList& siblings) {
        QList<int> values;
        // Counts from the current "Q Min" up to 5, or from 0 if that element is missing or has no
        // value. With 2 the choices are 2, 3, 4, 5; with 4 only 4 and 5 remain.
        for (int q = rfid::siblingValue<rfid::NumConfigElement<int>>(siblings, "Q Min").value_or(0);
             q <= 5; ++q) {
            values.append(q);
        }
        return values;
    };
    const rfid::ConfigElementList siblings{min, start};
    EXPECT_EQ(start->possibleValueTexts(siblings), (QStringList{"2", "3", "4", "5"}));
    min->setValueByString(QStringLiteral("4"));
    EXPECT_EQ(start->possibleValueTexts(siblings), (QStringList{"4", "5"}));
    // The index refers to the list as computed for these siblings, now {4, 5}, so index 1 selects
    // 5. Index 2 is one past the end and -1 is below it; both return false and leave the value
    // alone.
    EXPECT_TRUE(start->selectPossibleValue(siblings, 1));
    EXPECT_EQ(start->value, 5);
    EXPECT_FALSE(start->selectPossibleValue(siblings, 2));
    EXPECT_FALSE(start->selectPossibleValue(siblings, -1));
    EXPECT_EQ(start->value, 5);
    // An element without a possibleValues function offers nothing, so even index 0 is refused.
    EXPECT_TRUE(min->possibleValueTexts(siblings).isEmpty());
    EXPECT_FALSE(min->selectPossibleValue(siblings, 0));
}

TEST(SiblingValue, ByNameAndKindOnly) {
    auto pin = std::make_shared<rfid::NumConfigElement<int>>("High on Tag Pin", 3);
    auto on = std::make_shared<rfid::BoolConfigElement>("High on Tag");
    auto text = std::make_shared<rfid::StringConfigElement>("Pin Text", QStringLiteral("3"));
    // The null entry comes first, so each lookup in this list has to step over it before it finds
    // a match.
    const rfid::ConfigElementList siblings{nullptr, pin, on, text};
    EXPECT_EQ(rfid::siblingValue<rfid::NumConfigElement<int>>(siblings, "High on Tag Pin"), 3);
    // An element that exists but has no value gives the same nullopt as one that is absent, so
    // callers cannot tell the two apart.
    EXPECT_EQ(rfid::siblingValue<rfid::BoolConfigElement>(siblings, "High on Tag"),
              std::nullopt);  // no value
    // The text is "3", but the lookup asks for a number element and does not convert.
    EXPECT_EQ(rfid::siblingValue<rfid::NumConfigElement<int>>(siblings, "Pin Text"),
              std::nullopt);  // kind
    EXPECT_EQ(rfid::siblingValue<rfid::NumConfigElement<int>>(siblings, "high on tag pin"),
              std::nullopt);
    EXPECT_EQ(rfid::siblingValue<rfid::NumConfigElement<int>>({}, "High on Tag Pin"), std::nullopt);
    // The list holds shared pointers, so the change is visible to the next lookup without building
    // the list again.
    on->value = true;
    EXPECT_EQ(rfid::siblingValue<rfid::BoolConfigElement>(siblings, "High on Tag"), true);
}

TEST(ToJson, KeysInOrderAndTextForm) {
    rfid::StringConfigElement region("Region", QStringLiteral("ETSI"), nullptr, true);
    region.category = QStringLiteral("Inventory Options");
    region.possibleValues = [](const rfid::ConfigElementList&) { return QList<QString>{"ETSI"}; };
    std::vector<std::string> keys;
    // ordered_json keeps the order of insertion, whereas the plain json type sorts its keys and
    // would put "category" first. The result is kept in a variable because items() only refers to
    // it, and a temporary could be gone before the loop runs.
    const nlohmann::ordered_json json = region.toJson();
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "value", "hasPossibleValues", "isEnum",
                                              "category"}));
    EXPECT_EQ(region.toString(),
              QStringLiteral("{name: Region, value: ETSI, hasPossibleValues: true, isEnum: true, "
                             "category: Inventory Options}"));

    const auto mux = intList("Mux Sequence", QList<int>{1, 2, 4});
    EXPECT_EQ(mux->toString(), QStringLiteral("{name: Mux Sequence, value: [1, 2, 4], "
                                              "hasPossibleValues: false, isEnum: false, "
                                              "category: null}"));
    // Compared as parsed JSON, so the value must be an array of numbers and not a text that merely
    // looks like one.
    EXPECT_EQ(mux->toJson()["value"], nlohmann::ordered_json::parse("[1, 2, 4]"));

    rfid::ConfigElementGroup group(
        "High on Tag Group",
        {std::make_shared<rfid::BoolConfigElement>("High on Tag"),
         std::make_shared<rfid::NumConfigElement<int>>("High on Tag Pin", 1)},
        nullptr, true);
    // Children appear nested in full, in the same form as a top-level element, and a missing value
    // or category is written as null.
    EXPECT_EQ(group.toString(),
              QStringLiteral("{name: High on Tag Group, value: [{name: High on Tag, value: null, "
                             "hasPossibleValues: false, isEnum: false, category: null}, {name: "
                             "High on Tag Pin, value: 1, hasPossibleValues: false, isEnum: false, "
                             "category: null}], hasPossibleValues: false, isEnum: false, "
                             "category: null}"));
}

// The text is empty when there is no value, where toString writes null. A group gives an empty
// text here as well, having no text form of its own to edit.
TEST(ValueText, AsAnEditorShowsIt) {
    EXPECT_EQ(rfid::BoolConfigElement("b", true).valueText(), QStringLiteral("true"));
    EXPECT_EQ(rfid::BoolConfigElement("b").valueText(), QString());
    EXPECT_EQ(rfid::NumConfigElement<int>("n", -7).valueText(), QStringLiteral("-7"));
    EXPECT_EQ(intList("l")->valueText(), QString());
    EXPECT_EQ(rfid::ConfigElementGroup("g", {}, nullptr).valueText(), QString());
}

}  // namespace
