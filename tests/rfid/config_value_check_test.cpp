// The one check of outside text against a configuration element: every kind with the values it
// takes and refuses, the refusal's one line, and that a refused text changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "rfid/bool_config_element.h"
#include "rfid/config_element_group.h"
#include "rfid/list_config_element.h"
#include "rfid/num_config_element.h"
#include "rfid/string_config_element.h"
#include "support/qstring_printer.h"

using namespace tagbench;

namespace {

using IntElement = rfid::NumConfigElement<int>;

QList<int> range(int first, int last) {
    QList<int> values;
    for (int value = first; value <= last; ++value) {
        values.append(value);
    }
    return values;
}

template <typename E, typename I>
std::shared_ptr<E> offering(std::shared_ptr<E> element, QList<I> values) {
    element->possibleValues = [values](const rfid::ConfigElementList&) { return values; };
    return element;
}

rfid::ConfigElementPtr power() {
    return offering(std::make_shared<IntElement>("Power Ant 1", 30), range(0, 30));
}
rfid::ConfigElementPtr modulation() {
    return offering(std::make_shared<IntElement>("Radio interface modulation", 100, nullptr, true),
                    QList<int>{10, 100});
}
rfid::ConfigElementPtr rfMode() {
    return offering(std::make_shared<IntElement>("Rf Mode", 222, nullptr, true),
                    QList<int>{222, 223, 241});
}
rfid::ConfigElementPtr pin() {
    return std::make_shared<IntElement>("High on Tag Pin", 1);
}
rfid::ConfigElementPtr fastStart() {
    return std::make_shared<rfid::BoolConfigElement>("Fast Start", false);
}
rfid::ConfigElementPtr session() {
    return offering(std::make_shared<rfid::StringConfigElement>("Session", "AUTO", nullptr, true),
                    QList<QString>{"AUTO", "0", "1", "2", "3"});
}
rfid::ConfigElementPtr note() {
    return std::make_shared<rfid::StringConfigElement>("Note", "bench");
}
rfid::ConfigElementPtr mux() {
    return offering(std::make_shared<rfid::ListConfigElement<int>>("Mux Sequence", QList<int>{1},
                                                                   nullptr, rfid::parseIntItem),
                    range(1, 4));
}
rfid::ConfigElementPtr powerGroup() {
    return std::make_shared<rfid::ConfigElementGroup>("Power Values",
                                                      rfid::ConfigElementList{power()}, nullptr);
}

struct Case {
    std::function<rfid::ConfigElementPtr()> make;
    QString text;
    // Nothing for a text the element takes.
    std::optional<QString> error;
    // The value's text once taken, when it is not the text itself.
    std::optional<QString> taken = {};
};

TEST(ValueCheck, EachKindTakesItsValuesAndRefusesTheRestNamingWhatItTakes) {
    const QString wholeNumber = QStringLiteral("a whole number from -2147483648 to 2147483647");
    const Case cases[] = {
        // A number within its offered values, written plainly.
        {power, "0", {}},
        {power, "30", {}},
        {power, "abc", "Power Ant 1 takes 0 to 30, not \"abc\""},
        {power, "35", "Power Ant 1 takes 0 to 30, not \"35\""},
        {power, "-1", "Power Ant 1 takes 0 to 30, not \"-1\""},
        {power, "", "Power Ant 1 takes 0 to 30, not \"\""},
        {power, " 5", "Power Ant 1 takes 0 to 30, not \" 5\""},
        {power, "+5", "Power Ant 1 takes 0 to 30, not \"+5\""},
        {power, "5.0", "Power Ant 1 takes 0 to 30, not \"5.0\""},
        {modulation, "10", {}},
        {modulation, "50", "Radio interface modulation takes 10 or 100, not \"50\""},
        {rfMode, "223", {}},
        {rfMode, "224", "Rf Mode takes one of 222, 223, 241, not \"224\""},
        // A number with nothing offered still takes only a number of its type.
        {pin, "-7", {}},
        {pin, "007", {}, "7"},
        {pin, "", "High on Tag Pin takes " + wholeNumber + ", not \"\""},
        {pin, "abc", "High on Tag Pin takes " + wholeNumber + ", not \"abc\""},
        {pin, "2147483648", "High on Tag Pin takes " + wholeNumber + ", not \"2147483648\""},
        {pin, "1e3", "High on Tag Pin takes " + wholeNumber + ", not \"1e3\""},
        // A switch takes the words it is shown with, nothing else.
        {fastStart, "true", {}},
        {fastStart, "false", {}},
        {fastStart, "yes", "Fast Start takes true or false, not \"yes\""},
        {fastStart, "1", "Fast Start takes true or false, not \"1\""},
        {fastStart, "True", "Fast Start takes true or false, not \"True\""},
        {fastStart, "", "Fast Start takes true or false, not \"\""},
        // A text among its offered values, or any text when nothing is offered.
        {session, "2", {}},
        {session, "7", "Session takes one of AUTO, 0, 1, 2, 3, not \"7\""},
        {session, "auto", "Session takes one of AUTO, 0, 1, 2, 3, not \"auto\""},
        {note, "", {}},
        {note, " anything at all ", {}},
        // A list takes only offered items.
        {mux, "4,2", {}},
        {mux, "1,1", {}},
        {mux, "1,5", "Mux Sequence takes a list of 1 to 4 separated by \",\", not \"1,5\""},
        {mux, "1,,2", "Mux Sequence takes a list of 1 to 4 separated by \",\", not \"1,,2\""},
        {mux, "", "Mux Sequence takes a list of 1 to 4 separated by \",\", not \"\""},
        // A group is written through its children only.
        {powerGroup, "2",
         "Power Values takes no value of its own (set one of its settings), not \"2\""},
        // The refusal stays one line, and a text beyond the limit is not echoed.
        {session, "1\n2", "Session takes one of AUTO, 0, 1, 2, 3, not \"1?2\""},
        {note, QString(257, u'x'), "Note takes at most 256 characters, not a text of 257"},
    };
    for (const Case& c : cases) {
        const rfid::ConfigElementPtr element = c.make();
        const QString before = element->valueText();
        const std::optional<QString> error = element->setCheckedValue(c.text, {element});
        EXPECT_EQ(error, c.error) << element->name.toStdString() << " \"" << c.text.toStdString()
                                  << '"';
        if (c.error) {
            EXPECT_EQ(element->valueText(), before) << "a refused text changes nothing";
            EXPECT_TRUE(element->hasValue());
        } else {
            EXPECT_EQ(element->valueText(), c.taken.value_or(c.text))
                << "the text taken is the value written";
        }
    }
}

TEST(ValueCheck, OfferedValuesFollowTheSiblingsAndNoneOfferedMeansAnyOfTheKind) {
    auto min = std::make_shared<IntElement>("Q Min", 2);
    auto max = std::make_shared<IntElement>("Q Max", 6);
    auto start = std::make_shared<IntElement>("Q Start", 4);
    start->possibleValues = [](const rfid::ConfigElementList& siblings) {
        return range(rfid::siblingValue<IntElement>(siblings, "Q Min").value_or(0),
                     rfid::siblingValue<IntElement>(siblings, "Q Max").value_or(15));
    };
    const rfid::ConfigElementList siblings{start, min, max};
    EXPECT_EQ(start->valueError("7", siblings), "Q Start takes 2 to 6, not \"7\"");
    max->value = 9;
    EXPECT_EQ(start->valueError("7", siblings), std::nullopt);
    // Min above max offers nothing: the kind still counts, the reader judges the rest.
    min->value = 12;
    EXPECT_EQ(start->valueError("7", siblings), std::nullopt);
    EXPECT_EQ(start->valueError("x", siblings),
              "Q Start takes a whole number from -2147483648 to 2147483647, not \"x\"");
}

}  // namespace
