/*
 * Checks the tree of config elements built from a reader's settings: which rows appear, what they
 * show and offer, and what a write sends. Shape tests flatten the tree into text lines or names
 * and compare them with a list. Sibling tests edit elements and ask what is offered or enabled,
 * passing the sibling list along, because the answer can depend on it. Write tests run an
 * element's setter against a scripted reader and look at the command and the settings record.
 * Edits are made on copies, so that the tree they came from keeps its values.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "reader/config/config_tree.h"
#include "reader/config/config_tree_parts.h"
#include "reader/hf/hf_reader_at.h"
#include "reader/settings/uhf_ascii_reader_settings.h"
#include "reader/uhf/uhf_reader_ascii.h"
#include "reader/uhf_reader_fixture.h"
#include "rfid/bool_config_element.h"
#include "rfid/config_element_group.h"
#include "rfid/list_config_element.h"
#include "rfid/num_config_element.h"
#include "rfid/string_config_element.h"
#include "support/fake_transport.h"
#include "support/hf_reader_fixture.h"

using tagbench::reader::config_tree::integerRange;

namespace tagbench {
namespace {

using test::FakeTransport;
using test::TestUhfReaderAt;
using test::TestUhfSettings;
using IntElement = rfid::NumConfigElement<int>;

// There is no default case, so compilers that warn about unhandled enumerators point here when a
// kind is added. The return after the switch covers values outside the enumeration.
QString kindName(rfid::ConfigElement::Kind kind) {
    switch (kind) {
        case rfid::ConfigElement::Kind::boolean:
            return QStringLiteral("bool");
        case rfid::ConfigElement::Kind::number:
            return QStringLiteral("num");
        case rfid::ConfigElement::Kind::text:
            return QStringLiteral("text");
        case rfid::ConfigElement::Kind::list:
            return QStringLiteral("list");
        case rfid::ConfigElement::Kind::group:
            return QStringLiteral("group");
    }
    return {};
}

// One line per element, children indented under their group: name, kind, category, value, and
// the enum and divider flags where set; possible values given the element's own siblings.
void describeInto(QStringList& out, const rfid::ConfigElementList& elements,
                  const QString& indent) {
    for (const rfid::ConfigElementPtr& element : elements) {
        // An absent category prints as "-", while an absent value leaves its column empty. A group
        // without a value text therefore reads like "CRI | group | - | ", with the trailing blank.
        QString line = indent + element->name + QLatin1String(" | ") + kindName(element->kind()) +
                       QLatin1String(" | ") + element->category.value_or(QStringLiteral("-")) +
                       QLatin1String(" | ") + element->valueText();
        if (element->isEnum()) {
            line += QLatin1String(" | enum");
        }
        // The cast gives null for every kind but a group, so the same pointer later decides
        // whether to descend.
        const auto* group = dynamic_cast<const rfid::ConfigElementGroup*>(element.get());
        if (group && group->withDividers) {
            line += QLatin1String(" | dividers");
        }
        // The list of the current level is passed in because offers can depend on neighbours: "Q
        // Start" looks at "Q Min" and "Q Max" beside it.
        const QStringList offered = element->possibleValueTexts(elements);
        // An empty offer adds no column, so in this text an element without a fixed choice and one
        // that currently offers nothing look the same.
        if (!offered.isEmpty()) {
            line += QLatin1String(" | ") + offered.join(QLatin1Char(' '));
        }
        out.append(line);
        if (group) {
            // The children are described as a list of their own, so inside a group the siblings
            // are the group's members and not the top-level rows.
            describeInto(out, group->children(), indent + QLatin1String("  "));
        }
    }
}

QStringList describe(const rfid::ConfigElementList& elements) {
    QStringList out;
    describeInto(out, elements, {});
    return out;
}

// Looks at one level only; the children of a group need a call of their own.
QStringList names(const rfid::ConfigElementList& elements) {
    QStringList out;
    for (const rfid::ConfigElementPtr& element : elements) {
        out.append(element->name);
    }
    return out;
}

// Returns the first match. A miss records a test failure and yields null without ending the test,
// so callers that dereference the result rely on the name being present.
rfid::ConfigElementPtr find(const rfid::ConfigElementList& elements, const QString& name) {
    for (const rfid::ConfigElementPtr& element : elements) {
        if (element->name == name) {
            return element;
        }
    }
    ADD_FAILURE() << "no element " << name.toStdString();
    return nullptr;
}

// Casting a null pointer gives null again, so a missing name reports two failures, one from find
// and one from here.
std::shared_ptr<rfid::ConfigElementGroup> groupOf(const rfid::ConfigElementList& elements,
                                                  const QString& name) {
    auto group = std::dynamic_pointer_cast<rfid::ConfigElementGroup>(find(elements, name));
    EXPECT_TRUE(group) << name.toStdString() << " is not a group";
    return group;
}

// The result shares ownership with the argument instead of copying it: assigning to its value
// changes the element inside the tree it came from. That is why tests copy a group first and then
// edit through this cast.
template <typename E>
std::shared_ptr<E> as(const rfid::ConfigElementPtr& element) {
    auto typed = std::dynamic_pointer_cast<E>(element);
    EXPECT_TRUE(typed) << (element ? element->name.toStdString() : "null") << " has another kind";
    return typed;
}

QStringList texts(const QList<int>& values) {
    QStringList out;
    for (int v : values) {
        out.append(QString::number(v));
    }
    return out;
}

// A four-antenna desktop reader with pins and two regions, every value read.
std::unique_ptr<TestUhfSettings> fullyReadFourAntennaModel() {
    auto settings = std::make_unique<TestUhfSettings>(integerRange(0, 30));
    settings->pins = true;
    settings->antennaCount = 4;
    // The four powers differ, so a row attached to the wrong antenna changes the expected text.
    settings->outputPower = QList<int>{30, 29, 28, 27};
    settings->region = QStringLiteral("FCC");
    settings->qStart = 4;
    settings->qMin = 2;
    settings->qMax = 6;
    settings->muxAntenna = {1, 3};
    // One number per port: 8, 0, 16 and 4 appear as "8x", "no", "16x" and "4x".
    settings->multiplexer = QList<int>{8, 0, 16, 4};
    settings->rfMode = 103;
    // The first switch appears as "Only new Tags" (false) and the fourth as "Fast Start" (true).
    // The two in the middle have no row in the tree.
    settings->inventorySettings = rfid::UhfInvSettings{false, true, false, true};
    settings->fastId = false;
    settings->tagFocus = true;
    settings->session = QStringLiteral("2");
    settings->highOnTag = true;
    settings->highOnTagPin = 3;
    settings->highOnTagDuration = 500;
    return settings;
}

// ---- Shapes ----

TEST(ConfigTreeShape, UhfAtReaderWithEveryCapabilityListsAllRowsInOrder) {
    FakeTransport transport;
    TestUhfReaderAt reader(&transport, fullyReadFourAntennaModel());

    // The rows are tied to the model's values: "Q Start" offers 2 to 6 because Q Min is 2 and Q
    // Max is 6, and "Rf Mode" offers eleven modes because the region is FCC. Order and indentation
    // count too, as whole lines are compared.
    const QStringList expected{
        "Power Values | group | Inventory Options |  | dividers",
        "  Power Ant 1 | num | Inventory Options | 30 | " + texts(integerRange(0, 30)).join(' '),
        "  Power Ant 2 | num | Inventory Options | 29 | " + texts(integerRange(0, 30)).join(' '),
        "  Power Ant 3 | num | Inventory Options | 28 | " + texts(integerRange(0, 30)).join(' '),
        "  Power Ant 4 | num | Inventory Options | 27 | " + texts(integerRange(0, 30)).join(' '),
        "Region | text | Inventory Options | FCC | enum | ETSI FCC",
        "Q Value | group | Inventory Options |  | dividers",
        "  Q Start | num | Inventory Options | 4 | 2 3 4 5 6",
        "  Q Min | num | Inventory Options | 2 | " + texts(integerRange(0, 15)).join(' '),
        "  Q Max | num | Inventory Options | 6 | " + texts(integerRange(0, 15)).join(' '),
        "Mux Sequence | list | Antenna/Mux | 1,3 | 1 2 3 4",
        "Ext. Multiplexer | group | Antenna/Mux |  | dividers",
        "  Ext. Multiplexer Port 1 | text | Inventory Options | 8x | enum | no 4x 8x 16x",
        "  Ext. Multiplexer Port 2 | text | Inventory Options | no | enum | no 4x 8x 16x",
        "  Ext. Multiplexer Port 3 | text | Inventory Options | 16x | enum | no 4x 8x 16x",
        "  Ext. Multiplexer Port 4 | text | Inventory Options | 4x | enum | no 4x 8x 16x",
        "Rf Mode | num | Advanced Settings | 103 | enum | 103 120 222 223 241 244 285 302 323 "
        "344 345",
        "Inventory Settings | group | Advanced Settings | ",
        "  Fast Start | bool | - | true",
        "  Only new Tags | bool | - | false",
        "Advanced Settings Group | group | Advanced Settings | ",
        "  Fast Id | bool | Advanced Settings | false",
        "  Tag Focus | bool | Advanced Settings | true",
        "Session | text | Advanced Settings | 2 | enum | AUTO 0 1 2 3",
        "High on Tag Group | group | Advanced Settings |  | dividers",
        "  High on Tag | bool | Advanced Settings | true",
        "  High on Tag Pin | num | Advanced Settings | 3",
        "  High on Tag Duration | num | Advanced Settings | 500",
    };
    EXPECT_EQ(describe(reader::getConfigElements(reader)), expected);
}

TEST(ConfigTreeShape, RowsFollowTheModelsCapabilities) {
    struct Case {
        const char* model;
        QList<int> power;
        QStringList regions;
        int antennas;
        bool pins;
        QStringList expected;
    };
    const QStringList always{"Q Value", "Rf Mode", "Inventory Settings", "Advanced Settings Group",
                             "Session"};
    // Each case leaves out what has no choice to make: one region drops "Region", a single power
    // level drops "Power Values". The last case adds a second antenna and pins together, which
    // brings in the mux rows and "High on Tag Group".
    const Case cases[] = {
        {"one region, one antenna, no pins",
         integerRange(0, 9),
         {"ETSI"},
         1,
         false,
         {"Power Values", "Q Value", "Rf Mode", "Inventory Settings", "Advanced Settings Group",
          "Session"}},
        {"a single power level",
         {20},
         {"ETSI", "FCC"},
         1,
         false,
         {"Region", "Q Value", "Rf Mode", "Inventory Settings", "Advanced Settings Group",
          "Session"}},
        {"two antennas with pins, one region",
         integerRange(0, 30),
         {"FCC"},
         2,
         true,
         {"Power Values", "Q Value", "Mux Sequence", "Ext. Multiplexer", "Rf Mode",
          "Inventory Settings", "Advanced Settings Group", "Session", "High on Tag Group"}},
    };
    for (const Case& c : cases) {
        auto settings = std::make_unique<TestUhfSettings>(c.power, c.regions);
        // The record has to be filled in before it moves into the reader.
        settings->antennaCount = c.antennas;
        settings->pins = c.pins;
        FakeTransport transport;
        TestUhfReaderAt reader(&transport, std::move(settings));
        EXPECT_EQ(names(reader::getConfigElements(reader)), c.expected) << c.model;
    }
}

TEST(ConfigTreeShape, NothingReadYetGivesEmptyValuesAndAnEmptyPowerGroup) {
    FakeTransport transport;
    TestUhfReaderAt reader(&transport, std::make_unique<TestUhfSettings>());
    const rfid::ConfigElementList elements = reader::getConfigElements(reader);

    // The power children are made from the powers that were read, so without them the group is
    // there but empty. The Q and switch groups below have their children in any case, only without
    // values.
    EXPECT_TRUE(groupOf(elements, "Power Values")->children().isEmpty());
    for (const char* name : {"Region", "Rf Mode", "Session"}) {
        EXPECT_FALSE(find(elements, name)->hasValue()) << name;
    }
    for (const char* group : {"Q Value", "Inventory Settings", "Advanced Settings Group"}) {
        for (const rfid::ConfigElementPtr& child : groupOf(elements, group)->children()) {
            EXPECT_FALSE(child->hasValue()) << child->name.toStdString();
        }
    }
}

TEST(ConfigTreeShape, PowerChildrenAreNamedAfterTheirAntennaOnlyWhenThereAreSeveral) {
    const struct {
        // The number of powers read decides the names, not the model's antenna count: one value
        // gives plain "Power", four give a numbered name each, and an absent list gives no
        // children.
        std::optional<QList<int>> power;
        QStringList expected;
    } cases[] = {
        {std::nullopt, {}},
        {QList<int>{17}, {"Power"}},
        {QList<int>{5, 6, 7, 8}, {"Power Ant 1", "Power Ant 2", "Power Ant 3", "Power Ant 4"}},
    };
    for (const auto& c : cases) {
        auto settings = std::make_unique<TestUhfSettings>();
        settings->outputPower = c.power;
        FakeTransport transport;
        TestUhfReaderAt reader(&transport, std::move(settings));
        EXPECT_EQ(names(groupOf(reader::getConfigElements(reader), "Power Values")->children()),
                  c.expected);
    }
}

TEST(ConfigTreeShape, PlainUhfReaderHasOnlyPowerRegionQAndMuxWithFreeQStart) {
    auto settings = std::make_unique<reader::UhfAsciiReaderSettings>(integerRange(0, 9),
                                                                     QStringList{"ETSI", "FCC"});
    settings->antennaCount = 2;
    // With a minimum of 9 above a maximum of 3, an AT reader's "Q Start" would offer nothing. This
    // reader still offers 0 to 15, which shows that its "Q Start" ignores the siblings.
    settings->qMin = 9;
    settings->qMax = 3;
    FakeTransport transport;
    reader::UhfReaderAscii reader(&transport, std::move(settings));
    const rfid::ConfigElementList elements = reader::getConfigElements(reader);

    EXPECT_EQ(names(elements), (QStringList{"Power Values", "Region", "Q Value", "Mux Sequence"}));
    const auto q = groupOf(elements, "Q Value");
    EXPECT_EQ(q->child("Q Start")->possibleValueTexts(q->children()), texts(integerRange(0, 15)));
}

TEST(ConfigTreeShape, HfReaderOffersAfiAndRadioInterfaceOnlyInIso15Mode) {
    // AFI and radio values are set in every case below, so the mode alone decides. A mode that was
    // never read counts as not ISO15.
    const struct {
        std::optional<QString> mode;
        bool hasElements;
    } cases[] = {
        {QStringLiteral("ISO15"), true},
        {QStringLiteral("ISO14A"), false},
        {QStringLiteral("AUTO"), false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto settings = std::make_unique<reader::HfAtReaderSettings>();
        settings->mode = c.mode;
        settings->afi = 7;
        settings->radioModulation = 10;
        settings->radioSubcarrier = QStringLiteral("DOUBLE");
        FakeTransport transport;
        reader::HfReaderAt reader(&transport, std::move(settings));
        const QStringList shape = describe(reader::getConfigElements(reader));
        if (!c.hasElements) {
            EXPECT_TRUE(shape.isEmpty()) << c.mode.value_or("absent").toStdString();
            continue;
        }
        // The AFI list includes both ends, 0 and 128. AFI itself is not marked as an enum although
        // it lists values.
        const QStringList expected{
            "AFI | num | - | 7 | " + texts(integerRange(0, 128)).join(' '),
            "CRI | group | - | ",
            "  Radio interface modulation | num | - | 10 | enum | 10 100",
            "  Radio interface subcarrier | text | - | DOUBLE | enum | SINGLE DOUBLE",
        };
        EXPECT_EQ(shape, expected);
    }
}

// ---- Values that follow the siblings ----

TEST(ConfigTreeSiblings, QStartOffersTheRangeBetweenTheEditedMinAndMax) {
    // An absent bound falls back to the end of the full range: no minimum starts at 0, no maximum
    // ends at 15. So 12 without a maximum offers 12 to 15.
    const struct {
        std::optional<int> min;
        std::optional<int> max;
        QList<int> expected;
    } cases[] = {
        {2, 6, {2, 3, 4, 5, 6}},
        {7, 7, {7}},
        {std::nullopt, 4, integerRange(0, 4)},
        {12, std::nullopt, integerRange(12, 15)},
        {std::nullopt, std::nullopt, integerRange(0, 15)},
        // No start value can make min above max valid: nothing is offered.
        {9, 3, {}},
    };
    FakeTransport transport;
    TestUhfReaderAt reader(&transport, fullyReadFourAntennaModel());
    for (const auto& c : cases) {
        const auto q = as<rfid::ConfigElementGroup>(
            groupOf(reader::getConfigElements(reader), "Q Value")->copy());
        // Only the copied elements change, while the reader's record stays at 2 and 6. Offers that
        // follow these edits must come from the sibling list and not from the record.
        as<IntElement>(q->child("Q Min"))->value = c.min;
        as<IntElement>(q->child("Q Max"))->value = c.max;
        const auto start = as<IntElement>(q->child("Q Start"));
        // In the failure text an absent bound is printed as -1.
        EXPECT_EQ(start->possibleValuesAmong(q->children()), c.expected)
            << c.min.value_or(-1) << ".." << c.max.value_or(-1);
    }
}

TEST(ConfigTreeSiblings, QStartWithoutMinOrMaxSiblingsFallsBackToTheWholeRange) {
    FakeTransport transport;
    TestUhfReaderAt reader(&transport, fullyReadFourAntennaModel());
    const auto start =
        as<IntElement>(groupOf(reader::getConfigElements(reader), "Q Value")->child("Q Start"));
    // The element is passed as its own only sibling. The record still holds 2 and 6, so an answer
    // of 0 to 15 shows that it is not used as a substitute.
    EXPECT_EQ(start->possibleValuesAmong({start}), integerRange(0, 15));
}

TEST(ConfigTreeSiblings, RfModeFollowsTheEditedRegionAndKeepsTheCurrentMode) {
    // The offer is the region's list, with the current mode added at the end if it is missing.
    // Mode 103 under ETSI gives 222, 223, 241, 244, 285, 103, whereas 241 is already listed and
    // adds nothing. This keeps a current value selectable after the region is edited.
    const struct {
        const char* what;
        QStringList regions;
        std::optional<int> rfMode;
        std::optional<QString> editedRegion;  // absent: the Region element has no value
        QList<int> expected;
    } cases[] = {
        {"FCC lists its eleven modes",
         {"ETSI", "FCC"},
         103,
         QStringLiteral("FCC"),
         {103, 120, 222, 223, 241, 244, 285, 302, 323, 344, 345}},
        {"switching to ETSI appends the current FCC mode",
         {"ETSI", "FCC"},
         103,
         QStringLiteral("ETSI"),
         {222, 223, 241, 244, 285, 103}},
        {"a current mode that is offered is not repeated",
         {"ETSI", "FCC"},
         241,
         QStringLiteral("ETSI"),
         {222, 223, 241, 244, 285}},
        {"ETSI_HIGH is not FCC",
         {"ETSI", "ETSI_HIGH", "FCC"},
         std::nullopt,
         QStringLiteral("ETSI_HIGH"),
         {222, 223, 241, 244, 285}},
        {"a region without value reads as ETSI",
         {"ETSI", "FCC"},
         std::nullopt,
         std::nullopt,
         {222, 223, 241, 244, 285}},
        {"a single-region model has no Region and reads as ETSI",
         {"FCC"},
         120,
         QStringLiteral("unused"),
         {222, 223, 241, 244, 285, 120}},
    };
    for (const auto& c : cases) {
        auto settings = std::make_unique<TestUhfSettings>(integerRange(0, 9), c.regions);
        // The record says FCC in every case, so an ETSI list can only come from the edited element
        // or from its absence.
        settings->region = QStringLiteral("FCC");
        settings->rfMode = c.rfMode;
        FakeTransport transport;
        TestUhfReaderAt reader(&transport, std::move(settings));
        rfid::ConfigElementList working = reader::getConfigElements(reader);
        // Swaps the Region entry of the working list for an edited copy and leaves the other
        // elements as they are. For the single-region model nothing matches, so its "unused" value
        // is never applied.
        for (rfid::ConfigElementPtr& element : working) {
            if (element->name == QLatin1String("Region")) {
                element = element->copy();
                as<rfid::StringConfigElement>(element)->value = c.editedRegion;
            }
        }
        const auto mode = as<IntElement>(find(working, "Rf Mode"));
        EXPECT_EQ(mode->possibleValuesAmong(working), c.expected) << c.what;
    }
}

TEST(ConfigTreeSiblings, HighOnTagPinAndDurationAreEditableOnlyWhileHighOnTagIsOn) {
    // A switch without a value counts as off.
    const struct {
        std::optional<bool> on;
        bool editable;
    } cases[] = {{true, true}, {false, false}, {std::nullopt, false}};
    auto settings = fullyReadFourAntennaModel();
    FakeTransport transport;
    TestUhfReaderAt reader(&transport, std::move(settings));
    for (const auto& c : cases) {
        const auto group = as<rfid::ConfigElementGroup>(
            groupOf(reader::getConfigElements(reader), "High on Tag Group")->copy());
        as<rfid::BoolConfigElement>(group->child("High on Tag"))->value = c.on;
        // The switch itself has to stay enabled in every state, or it could not be turned on
        // again.
        EXPECT_TRUE(group->child("High on Tag")->enabledAmong(group->children()));
        for (const char* name : {"High on Tag Pin", "High on Tag Duration"}) {
            EXPECT_EQ(group->child(name)->enabledAmong(group->children()), c.editable)
                << name << " with High on Tag " << c.on.value_or(false);
        }
    }
}

TEST(ConfigTreeSiblings, ElementsKeepTheValuesOfTheirBuildAndCopiesStayApart) {
    auto settings = fullyReadFourAntennaModel();
    // The record is reached through a plain pointer because the unique_ptr is moved into the
    // reader two lines on; it stays usable while that reader lives.
    TestUhfSettings* record = settings.get();
    FakeTransport transport;
    TestUhfReaderAt reader(&transport, std::move(settings));
    const rfid::ConfigElementList source = reader::getConfigElements(reader);

    // Changed after the tree was built: the elements took their values at build time and must not
    // follow the record. Showing new values takes a new call of getConfigElements.
    record->qMin = 0;
    record->region = QStringLiteral("ETSI");
    const auto sourceQ = groupOf(source, "Q Value");
    EXPECT_EQ(sourceQ->child("Q Min")->valueText(), "2");
    EXPECT_EQ(find(source, "Region")->valueText(), "FCC");

    // Editing a copied group's child changes neither the source child nor what the source's
    // "Q Start" offers.
    const auto copiedQ = as<rfid::ConfigElementGroup>(sourceQ->copy());
    // The copy now has a minimum of 5 and keeps the maximum of 6, so it offers 5 and 6, while the
    // source goes on offering 2 to 6.
    as<IntElement>(copiedQ->child("Q Min"))->value = 5;
    EXPECT_EQ(copiedQ->child("Q Start")->possibleValueTexts(copiedQ->children()),
              (QStringList{"5", "6"}));
    EXPECT_EQ(sourceQ->child("Q Min")->valueText(), "2");
    EXPECT_EQ(sourceQ->child("Q Start")->possibleValueTexts(sourceQ->children()),
              (QStringList{"2", "3", "4", "5", "6"}));

    // A copied list element parsed from text leaves the source's sequence alone.
    const auto mux = find(source, "Mux Sequence");
    const auto copiedMux = mux->copy();
    EXPECT_TRUE(copiedMux->valueEquals(*mux));
    // Equality follows the value, so the copy equals its source until this parse replaces 1,3 with
    // 4,2.
    copiedMux->setValueByString("4,2");
    EXPECT_EQ(copiedMux->valueText(), "4,2");
    EXPECT_EQ(mux->valueText(), "1,3");
    EXPECT_FALSE(copiedMux->valueEquals(*mux));
    // An empty item between two commas is an error and is not skipped.
    EXPECT_THROW(copiedMux->setValueByString("1,,2"), std::exception);

    // The copy of an enum element still offers the same values.
    const auto copiedMode = find(source, "Rf Mode")->copy();
    EXPECT_TRUE(copiedMode->isEnum());
    // The copy is asked among the source's elements, where Region is still FCC, hence eleven
    // modes. The current mode 103 is one of them and adds no twelfth.
    EXPECT_EQ(copiedMode->possibleValueTexts(source).size(), 11);
}

// ---- Writing through the reader ----

class ConfigTreeWrite : public test::UhfReaderTest {
protected:
    // Every test starts from the fully read model, so a command contains the values of this record
    // except where a test changes them.
    void SetUp() override { makeReader(fullyReadFourAntennaModel()); }

    // The element's write must send exactly `command`, which the reader accepts.
    void expectWrite(const rfid::ConfigElementPtr& element, const QString& command) {
        // The answer has to be in place before the setter runs, since the reader waits for it.
        on(command, test::lines({"OK"}));
        EXPECT_EQ(test::failureFrom(element->callSetter()), test::none())
            << element->name.toStdString();
        // Only the latest command is compared, so one test can write several elements in a row.
        // With nothing sent, value(-1) returns a default and the comparison fails without an
        // out-of-range access.
        EXPECT_EQ(sent().value(sent().size() - 1), command) << element->name.toStdString();
    }

    // Builds a new tree on every call, so it reflects the record as it is at that moment,
    // including changes from earlier writes in the same test.
    rfid::ConfigElementList elements() { return reader::getConfigElements(*reader); }
};

TEST_F(ConfigTreeWrite, GroupSettersSendTheirChildrenOrTheirDefaults) {
    using Edit = std::function<void(rfid::ConfigElementGroup&)>;
    const auto setInt = [](const char* name, std::optional<int> v) {
        // Captures by value, because the returned function runs long after setInt has returned.
        // The same holds for setBool.
        return [=](rfid::ConfigElementGroup& g) { as<IntElement>(g.child(name))->value = v; };
    };
    const auto setBool = [](const char* name, std::optional<bool> v) {
        return [=](rfid::ConfigElementGroup& g) {
            as<rfid::BoolConfigElement>(g.child(name))->value = v;
        };
    };
    // The commands show what an absent child becomes. Powers are left out, so 30, none, 28, 12 is
    // sent as 30,28,12. Q falls back to 5,0,15, a multiplexer port to 0 and a switch to 0. With
    // High on Tag on, the pin defaults to 1 and the duration to 100; with it off, the command is
    // just 0. The last case leaves the switch alone, and the record has it on.
    const struct {
        const char* group;
        QList<Edit> edits;
        const char* command;
    } cases[] = {
        {"Power Values",
         {setInt("Power Ant 2", std::nullopt), setInt("Power Ant 4", 12)},
         "AT+PWR=30,28,12"},
        {"Q Value", {setInt("Q Start", 3), setInt("Q Min", 1), setInt("Q Max", 7)}, "AT+Q=3,1,7"},
        {"Q Value",
         {setInt("Q Start", std::nullopt), setInt("Q Min", std::nullopt),
          setInt("Q Max", std::nullopt)},
         "AT+Q=5,0,15"},
        {"Ext. Multiplexer",
         {[](rfid::ConfigElementGroup& g) {
             as<rfid::StringConfigElement>(g.child("Ext. Multiplexer Port 2"))->value = "16x";
             as<rfid::StringConfigElement>(g.child("Ext. Multiplexer Port 3"))->value =
                 std::nullopt;
         }},
         "AT+EMX=8,16,0,4"},
        {"Advanced Settings Group",
         {setBool("Fast Id", std::nullopt), setBool("Tag Focus", true)},
         "AT+ICS=0,1"},
        {"High on Tag Group", {setBool("High on Tag", false)}, "AT+HOT=0"},
        {"High on Tag Group",
         {setBool("High on Tag", true), setInt("High on Tag Pin", std::nullopt),
          setInt("High on Tag Duration", std::nullopt)},
         "AT+HOT=1,100"},
        {"High on Tag Group",
         {setInt("High on Tag Pin", 2), setInt("High on Tag Duration", 250)},
         "AT+HOT=2,250"},
    };
    for (const auto& c : cases) {
        // Each case takes a fresh tree and a copy, so the edits of one case do not show up in the
        // next.
        const auto group = as<rfid::ConfigElementGroup>(groupOf(elements(), c.group)->copy());
        for (const Edit& edit : c.edits) {
            edit(*group);
        }
        expectWrite(group, c.command);
    }
}

TEST_F(ConfigTreeWrite, GroupSettersFindChildrenByNameAndDefaultMissingOnes) {
    // A group whose list lost its "Q Max" child still writes, with 15 for it.
    const auto q = as<rfid::ConfigElementGroup>(groupOf(elements(), "Q Value")->copy());
    // The remaining children are also in another order than the command. Start 4 and minimum 2
    // still land in their places, so the setter must go by name and not by position.
    rfid::ConfigElementList children{q->child("Q Min"), q->child("Q Start")};
    q->value = children;
    expectWrite(q, "AT+Q=4,2,15");
}

TEST_F(ConfigTreeWrite, ExternalMultiplexerAnswerEightAndNoneRoundTrips) {
    // The record still says four antennas, yet two ports appear: the number of rows follows the
    // list that was read. The "8x" and "no" texts turn back into 8 and 0 when written.
    model->multiplexer = QList<int>{8, 0};
    const auto group = groupOf(elements(), "Ext. Multiplexer");
    ASSERT_EQ(group->children().size(), 2);
    EXPECT_EQ(group->children().at(0)->name, "Ext. Multiplexer Port 1");
    EXPECT_EQ(group->children().at(0)->valueText(), "8x");
    EXPECT_EQ(group->children().at(1)->name, "Ext. Multiplexer Port 2");
    EXPECT_EQ(group->children().at(1)->valueText(), "no");
    expectWrite(group, "AT+EMX=8,0");
}

TEST_F(ConfigTreeWrite, SingleElementsWriteThroughTheirReaderOperation) {
    // The mux case repeats antenna 4, which shows that order and duplicates survive from the text
    // to the command and into the record.
    const struct {
        const char* element;
        const char* text;
        const char* command;
    } cases[] = {
        {"Region", "ETSI", "AT+REG=ETSI"},
        {"Mux Sequence", "4,2,4", "AT+MUX=4,2,4"},
        {"Rf Mode", "345", "AT+RFM=345"},
        {"Session", "AUTO", "AT+SES=AUTO"},
    };
    for (const auto& c : cases) {
        // Single elements are copied before parsing for the same reason as groups: the text
        // replaces the value of the element it is called on.
        const rfid::ConfigElementPtr element = find(elements(), c.element)->copy();
        element->setValueByString(c.text);
        expectWrite(element, c.command);
    }
    EXPECT_EQ(model->muxAntenna, (QList<int>{4, 2, 4}));
    EXPECT_EQ(model->session, "AUTO");
}

TEST_F(ConfigTreeWrite, InventorySwitchesChangeTheRecordInPlaceAndKeepRssiAndTid) {
    // The two middle switches are on but have no row in the group, so the setter can only take
    // them from the record. Sending them as 0 would turn them off without the user having touched
    // them.
    model->inventorySettings = rfid::UhfInvSettings{false, true, true, false};
    const auto group =
        as<rfid::ConfigElementGroup>(groupOf(elements(), "Inventory Settings")->copy());
    as<rfid::BoolConfigElement>(group->child("Only new Tags"))->value = true;
    // An absent switch is written as off: the fourth value of the command is 0.
    as<rfid::BoolConfigElement>(group->child("Fast Start"))->value = std::nullopt;
    expectWrite(group, "AT+INVS=1,1,1,0");
    ASSERT_TRUE(model->inventorySettings);
    EXPECT_EQ(model->inventorySettings->toProtocolString(), "1,1,1,0");
}

TEST_F(ConfigTreeWrite, InventorySwitchesNeverReadStartWithRssiAndTidOff) {
    // Without a record there is nothing to carry over for the two switches that have no row, so
    // they are sent as 0. The write also creates the record that the end of the test looks at.
    model->inventorySettings.reset();
    const auto group =
        as<rfid::ConfigElementGroup>(groupOf(elements(), "Inventory Settings")->copy());
    EXPECT_FALSE(group->child("Fast Start")->hasValue());
    as<rfid::BoolConfigElement>(group->child("Fast Start"))->value = true;
    expectWrite(group, "AT+INVS=0,0,0,1");
    ASSERT_TRUE(model->inventorySettings);
    EXPECT_EQ(model->inventorySettings->toProtocolString(), "0,0,0,1");
}

TEST_F(ConfigTreeWrite, RefusedInventorySwitchesStillShowInTheRecord) {
    model->inventorySettings = rfid::UhfInvSettings{};
    const auto group =
        as<rfid::ConfigElementGroup>(groupOf(elements(), "Inventory Settings")->copy());
    as<rfid::BoolConfigElement>(group->child("Only new Tags"))->value = true;
    // The fake reader refuses exactly this command. The setter reports the failure, but the record
    // already holds the new switches, so after such an error it can differ from the device.
    on("AT+INVS=1,0,0,0", test::lines({"ERROR"}));
    EXPECT_NE(test::failureFrom(group->callSetter()), test::none());
    EXPECT_EQ(model->inventorySettings->toProtocolString(), "1,0,0,0");
}

TEST_F(ConfigTreeWrite, ReaderChecksStillApplyToGroupWrites) {
    const auto q = as<rfid::ConfigElementGroup>(groupOf(elements(), "Q Value")->copy());
    as<IntElement>(q->child("Q Min"))->value = 9;
    as<IntElement>(q->child("Q Max"))->value = 3;
    // Counting commands before and after shows that the minimum of 9 above the maximum of 3 is
    // rejected before anything is sent.
    const int before = int(sent().size());
    EXPECT_EQ(test::failureFrom(q->callSetter()), test::readerError("Q min greater than Q max"));
    EXPECT_EQ(sent().size(), before);
}

TEST_F(ConfigTreeWrite, ElementsOfAReaderThatIsGoneFailWithoutTouchingIt) {
    // The tree is built while the reader still exists and then outlives it. A setter must notice
    // that its reader is gone and return an error instead of using a dangling pointer.
    const rfid::ConfigElementList orphans = elements();
    reader.reset();
    for (const char* name : {"Region", "Q Value", "Inventory Settings", "Rf Mode"}) {
        EXPECT_EQ(test::failureFrom(find(orphans, name)->callSetter()),
                  test::readerError("The reader is no longer connected"))
            << name;
    }
    // What "Rf Mode" offers no longer depends on the reader, only on its own current mode.
    EXPECT_EQ(find(orphans, "Rf Mode")->possibleValueTexts(orphans), QStringList{"103"});
}

TEST_F(ConfigTreeWrite, ChildSettersWriteNothing) {
    const auto q = groupOf(elements(), "Q Value");
    const int before = int(sent().size());
    for (const rfid::ConfigElementPtr& child : q->children()) {
        // A child's setter finishes without an error and sends nothing. To write a changed child,
        // the setter of its group has to be called, because one command carries all values of the
        // group.
        EXPECT_EQ(test::failureFrom(child->callSetter()), test::none())
            << child->name.toStdString();
    }
    EXPECT_EQ(sent().size(), before);
}

class HfConfigTreeWrite : public test::HfReaderFixture {};

TEST_F(HfConfigTreeWrite, AfiAndRadioInterfaceWriteThroughTheReader) {
    // The mode must be set before the tree is built, since any other mode gives an empty tree and
    // find would return null.
    reader.settings().mode = QStringLiteral("ISO15");
    const rfid::ConfigElementList elements = reader::getConfigElements(reader);

    const rfid::ConfigElementPtr afi = find(elements, "AFI")->copy();
    afi->setValueByString("18");
    // One answer is queued for each command, ahead of the setter that sends it.
    answer(test::lines({"OK"}));
    EXPECT_EQ(test::outcomeText(afi->callSetter()), "done");
    EXPECT_EQ(reader.settings().afi, 18);

    // Both children absent: the defaults 100 and SINGLE.
    const auto radio = as<rfid::ConfigElementGroup>(find(elements, "CRI")->copy());
    answer(test::lines({"OK"}));
    EXPECT_EQ(test::outcomeText(radio->callSetter()), "done");
    // Only the start of the command is compared; the two defaults are checked through the record,
    // which takes them over in the write.
    EXPECT_TRUE(sent().last().startsWith("AT+CRI=")) << sent().last().toStdString();
    EXPECT_EQ(reader.settings().radioModulation, 100);
    EXPECT_EQ(reader.settings().radioSubcarrier, "SINGLE");
}

}  // namespace
}  // namespace tagbench
