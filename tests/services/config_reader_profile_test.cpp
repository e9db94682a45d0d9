// Reader profiles: the file, the comparison with a reader's settings and the writes it plans.
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QTemporaryDir>

#include "rfid/bool_config_element.h"
#include "rfid/config_element_group.h"
#include "rfid/list_config_element.h"
#include "rfid/num_config_element.h"
#include "rfid/string_config_element.h"
#include "services/config/reader_profile.h"
#include "support/hostile_files.h"

namespace tagbench {
namespace {

// Runs reader profiles through capture, file text, planning and applying, with a small in-memory
// settings tree in place of a reader. Most tests capture a profile from one tree, alter its texts
// with setValue, then plan it against a freshly built tree and compare the differences, the writes
// or the exact error message. Later tests cover the file checks and applying a plan through a
// callback that stands in for the reader. The helpers build new elements on each call, so no test
// sees another's changes. This one includes both ends: range(1, 4) gives 1, 2, 3, 4.
QList<int> range(int from, int to) {
    QList<int> values;
    for (int i = from; i <= to; ++i) {
        values.append(i);
    }
    return values;
}

// The closure copies both bounds because it outlives this call. The allowed values are computed on
// request, so number("Power", 20, 0, 30) accepts 0 to 30, the same range that the refusal message
// for Power quotes.
std::shared_ptr<rfid::NumConfigElement<int>> number(const QString& name, int value, int from,
                                                    int to) {
    auto element = std::make_shared<rfid::NumConfigElement<int>>(name, value);
    element->possibleValues = [from, to](const rfid::ConfigElementList&) {
        return range(from, to);
    };
    return element;
}

// A reader's tree in small: plain values, an enumeration, a list, a group and a setting that
// can only change while the beeper is on.
rfid::ConfigElementList readerElements() {
    auto region = std::make_shared<rfid::StringConfigElement>("Region", "etsi", nullptr, true);
    region->possibleValues = [](const rfid::ConfigElementList&) {
        return QList<QString>{"etsi", "fcc"};
    };
    // The allowed values apply to each item and not to the whole list: with 1 to 4 allowed, "3,1"
    // is accepted and "1,5" is refused for its 5.
    auto order = std::make_shared<rfid::ListConfigElement<int>>("Order", QList<int>{1, 2}, nullptr,
                                                                rfid::parseIntItem);
    order->possibleValues = [](const rfid::ConfigElementList&) { return range(1, 4); };
    auto q = std::make_shared<rfid::ConfigElementGroup>(
        "Q", rfid::ConfigElementList{number("Min", 2, 0, 15), number("Max", 15, 0, 15)}, nullptr);
    auto volume = number("Volume", 3, 0, 5);
    // Whether Volume can change depends on the sibling list passed in, not on a fixed element, so
    // the planner can ask the question against the profile's values. Without a Beeper value the
    // answer is no.
    volume->isEnabled = [](const rfid::ConfigElementList& siblings) {
        return rfid::siblingValue<rfid::BoolConfigElement>(siblings, "Beeper").value_or(false);
    };
    // The order matters to the tests: they index elements[0] as Power and elements[5] as Q, and
    // expect plans to follow this sequence. The last element has no value, which lets the file
    // test check that such settings are left out.
    return {number("Power", 20, 0, 30),
            region,
            std::make_shared<rfid::BoolConfigElement>("Beeper", true),
            volume,
            order,
            q,
            std::make_shared<rfid::NumConfigElement<int>>("Unknown yet")};
}

// The hardware name becomes the profile's model. The firmware name and version end up joined by a
// space, as in "KESTREL_LR_FW 3.12".
services::ReaderProfile profileOf(const rfid::ConfigElementList& elements) {
    device::DeviceInfo device;
    device.hardwareName = "KESTREL_LR";
    device.firmwareName = "KESTREL_LR_FW";
    device.firmwareVersion = "3.12";
    return services::ReaderProfile::capture(device, elements);
}

// The profile's value of one setting ("Group/Child" for a child) replaced by a text.
void setValue(services::ReaderProfile& profile, const QString& path, const QString& text) {
    // A path has one or two parts: "Power" names a top-level value, "Q/Max" the child Max of Q.
    // Deeper paths are not followed, as parts after the second are ignored.
    const QStringList parts = path.split('/');
    for (services::ReaderProfile::Value& value : profile.values) {
        if (value.name != parts[0]) {
            continue;
        }
        if (parts.size() == 1) {
            value.text = text;
            return;
        }
        for (services::ReaderProfile::Value& child : value.children) {
            if (child.name == parts[1]) {
                child.text = text;
                return;
            }
        }
    }
    // Reached when either the setting or its child is not found, so a mistyped path fails the test
    // instead of leaving the profile unchanged. FAIL returns from this helper only; the calling
    // test carries on.
    FAIL() << "no setting " << path.toStdString();
}

QStringList namesOf(const rfid::ConfigElementList& elements) {
    QStringList names;
    for (const rfid::ConfigElementPtr& element : elements) {
        names << element->name;
    }
    return names;
}

TEST(ReaderProfile, FileKeepsModelFirmwareAndEveryValueThatIsKnown) {
    const services::ReaderProfile saved = profileOf(readerElements());
    const QByteArray text = saved.toFileText();
    const services::ReaderProfile read = services::ReaderProfile::fromFileText(text);
    EXPECT_EQ(read.model, "KESTREL_LR");
    EXPECT_EQ(read.firmware, "KESTREL_LR_FW 3.12");
    // Comparing the whole text after a round trip covers every stored value, including the
    // children of Q, which the two field checks above do not.
    EXPECT_EQ(read.toFileText(), text);
    // The ordered variant keeps keys as they stand in the file. The default nlohmann type sorts
    // them, which would put "children" before "name" and break the literal comparison.
    const auto json = nlohmann::ordered_json::parse(text.toStdString());
    // Every value is stored as text, numbers and booleans included. A group has "children" in
    // place of "value", and the element without a value does not appear at all.
    EXPECT_EQ(json["settings"].dump(),
              R"([{"name":"Power","value":"20"},{"name":"Region","value":"etsi"},)"
              R"({"name":"Beeper","value":"true"},{"name":"Volume","value":"3"},)"
              R"({"name":"Order","value":"1,2"},{"name":"Q","children":[{"name":"Min","value":)"
              R"("2"},{"name":"Max","value":"15"}]}])");
    // Loaded onto the reader it came from, it changes nothing.
    const services::ProfilePlan plan = services::planProfile(read, "KESTREL_LR", readerElements());
    EXPECT_TRUE(plan.differences.isEmpty());
    EXPECT_TRUE(plan.writes.isEmpty());
}

TEST(ReaderProfile, PlanListsTheDifferencesAndWritesInTheReadersOrder) {
    services::ReaderProfile profile = profileOf(readerElements());
    // Listed in another order in the file: the reader's order decides.
    std::reverse(profile.values.begin(), profile.values.end());
    // The changes are made in yet another order than the reversed list, so neither the file's
    // order nor the order of editing can produce the expected result by chance.
    setValue(profile, "Q/Max", "10");
    setValue(profile, "Order", "3,1");
    setValue(profile, "Power", "25");
    setValue(profile, "Region", "fcc");
    const rfid::ConfigElementList elements = readerElements();

    // The model is given in lower case while the profile holds "KESTREL_LR": the comparison
    // ignores case.
    const services::ProfilePlan plan = services::planProfile(profile, "kestrel_lr", elements);

    // Each difference holds the path, the reader's value and the profile's value, in that order. A
    // changed child is listed under its own path, and unchanged settings such as Beeper are
    // absent.
    EXPECT_EQ(plan.differences, (QList<services::ProfileDifference>{{"Power", "20", "25"},
                                                                    {"Region", "etsi", "fcc"},
                                                                    {"Order", "1,2", "3,1"},
                                                                    {"Q/Max", "15", "10"}}));
    // A group is written as one element: only Q/Max differs, yet the write is the whole of Q.
    EXPECT_EQ(namesOf(plan.writes), (QStringList{"Power", "Region", "Order", "Q"}));
    EXPECT_EQ(plan.writes[0]->valueText(), "25");
    EXPECT_EQ(plan.writes[2]->valueText(), "3,1");
    const auto* q = static_cast<const rfid::ConfigElementGroup*>(plan.writes[3].get());
    EXPECT_EQ(q->child("Max")->valueText(), "10");
    // The unchanged child travels with the group's write and keeps the reader's value, 2.
    EXPECT_EQ(q->child("Min")->valueText(), "2");
    // The writes are copies: the reader's elements keep their values until written.
    EXPECT_EQ(elements[0]->valueText(), "20");
    EXPECT_EQ(static_cast<const rfid::ConfigElementGroup&>(*elements[5]).child("Max")->valueText(),
              "15");
}

// Beeper is still on in the reader's tree but off in the profile. Volume is judged by the
// profile's value, so its change from 3 to 5 yields no write. Judged by the reader's current
// state, it would have been planned as well.
TEST(ReaderProfile, ASettingThatCannotChangeGivenTheProfilesOtherValuesIsNotWritten) {
    services::ReaderProfile profile = profileOf(readerElements());
    setValue(profile, "Beeper", "false");
    setValue(profile, "Volume", "5");
    const services::ProfilePlan plan =
        services::planProfile(profile, "KESTREL_LR", readerElements());
    EXPECT_EQ(namesOf(plan.writes), QStringList{"Beeper"});
}

TEST(ReaderProfile, RefusesWhatDoesNotFitBeforeWritingAnything) {
    // A null path leaves the captured profile untouched, so that only the model can cause the
    // refusal. The messages give the full path first, such as Q/Min, and then the element's own
    // name and what it takes. An empty text counts as a value that does not fit, and "1" is not
    // accepted for a boolean.
    const struct {
        const char* path;
        const char* text;
        const char* model;
        const char* message;
    } cases[] = {
        {nullptr, nullptr, "KESTREL_FL",
         "The profile is for a KESTREL_LR reader and cannot be loaded onto a KESTREL_FL reader"},
        {"Region", "jp", "KESTREL_LR",
         "The profile's Region does not fit this reader: Region takes etsi or fcc, not \"jp\""},
        {"Order", "1,5", "KESTREL_LR",
         "The profile's Order does not fit this reader: Order takes a list of 1 to 4 separated "
         "by \",\", not \"1,5\""},
        {"Q/Min", "16", "KESTREL_LR",
         "The profile's Q/Min does not fit this reader: Min takes 0 to 15, not \"16\""},
        {"Q/Min", "abc", "KESTREL_LR",
         "The profile's Q/Min does not fit this reader: Min takes 0 to 15, not \"abc\""},
        {"Power", "", "KESTREL_LR",
         "The profile's Power does not fit this reader: Power takes 0 to 30, not \"\""},
        {"Beeper", "maybe", "KESTREL_LR",
         "The profile's Beeper does not fit this reader: Beeper takes true or false, not "
         "\"maybe\""},
        {"Beeper", "1", "KESTREL_LR",
         "The profile's Beeper does not fit this reader: Beeper takes true or false, not \"1\""},
    };
    for (const auto& c : cases) {
        // A fresh profile for each case keeps one bad value from causing the refusal expected of
        // the next.
        services::ReaderProfile profile = profileOf(readerElements());
        if (c.path) {
            setValue(profile, c.path, c.text);
        }
        try {
            services::planProfile(profile, c.model, readerElements());
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const services::ReaderProfileError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }

    services::ReaderProfile stranger = profileOf(readerElements());
    // A setting that the reader does not have refuses the whole profile; it is not skipped.
    stranger.values.append({"Dwell", "5", {}});
    EXPECT_THROW(services::planProfile(stranger, "KESTREL_LR", readerElements()),
                 services::ReaderProfileError);
}

TEST(ReaderProfile, AChildIsCheckedAgainstTheProfilesValuesOfItsSiblings) {
    // A start that must lie between the bounds beside it, listed before them.
    const auto qTree = [] {
        auto start = std::make_shared<rfid::NumConfigElement<int>>("Start", 5);
        start->possibleValues = [](const rfid::ConfigElementList& siblings) {
            using Bound = rfid::NumConfigElement<int>;
            // The bounds come from the siblings passed in. The fallbacks 0 and 15 apply when a
            // sibling gives no value.
            return range(rfid::siblingValue<Bound>(siblings, "Min").value_or(0),
                         rfid::siblingValue<Bound>(siblings, "Max").value_or(15));
        };
        return rfid::ConfigElementList{std::make_shared<rfid::ConfigElementGroup>(
            "Q", rfid::ConfigElementList{start, number("Min", 0, 0, 15), number("Max", 6, 0, 15)},
            nullptr)};
    };
    services::ReaderProfile profile = profileOf(qTree());
    // Start 10 lies outside the reader's current bounds of 0 to 6 but inside the profile's 8 to
    // 12. Since Start is listed before Min and Max, it passes only if the profile's values for
    // both are already in place when it is checked.
    setValue(profile, "Q/Start", "10");
    setValue(profile, "Q/Min", "8");
    setValue(profile, "Q/Max", "12");
    const services::ProfilePlan plan = services::planProfile(profile, "KESTREL_LR", qTree());
    ASSERT_EQ(namesOf(plan.writes), QStringList{"Q"});
    const auto* q = static_cast<const rfid::ConfigElementGroup*>(plan.writes[0].get());
    EXPECT_EQ(q->child("Start")->valueText(), "10");
    EXPECT_EQ(plan.differences,
              (QList<services::ProfileDifference>{
                  {"Q/Start", "5", "10"}, {"Q/Min", "0", "8"}, {"Q/Max", "6", "12"}}));

    // Outside the profile's own bounds it is refused.
    setValue(profile, "Q/Start", "13");
    try {
        services::planProfile(profile, "KESTREL_LR", qTree());
        ADD_FAILURE() << "a start above the profile's Q/Max was accepted";
    } catch (const services::ReaderProfileError& e) {
        EXPECT_EQ(
            e.message(),
            "The profile's Q/Start does not fit this reader: Start takes 8 to 12, not \"13\"");
    }
}

TEST(ReaderProfile, FilesThatCannotBeReadOrWrittenAreReported) {
    QTemporaryDir folder;
    const QString path = folder.filePath("lr.json");
    const services::ReaderProfile profile = profileOf(readerElements());
    profile.writeFile(path);
    EXPECT_EQ(services::ReaderProfile::readFile(path).toFileText(), profile.toFileText());
    // The parent folder does not exist. Writing does not create it, so both the write and the read
    // must fail, each with a message that names the path.
    const QString missing = folder.filePath("missing/lr.json");
    const std::pair<std::function<void()>, QString> cases[] = {
        {[&] { profile.writeFile(missing); }, "Could not write the profile to " + missing},
        {[&] { services::ReaderProfile::readFile(missing); },
         "Could not read the profile " + missing},
    };
    for (const auto& [action, message] : cases) {
        try {
            action();
            ADD_FAILURE() << message.toStdString();
        } catch (const services::ReaderProfileError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST(ReaderProfile, ReadingRefusesFilesThatAreNoProfile) {
    // The cases follow the order of the checks: the text must parse and carry the right format,
    // then the version must match, and only then are the fields looked at. A version that is a
    // string or is as large as 1e40 is therefore reported as newer, not as damage.
    const std::pair<const char*, const char*> cases[] = {
        {"", "The file is not a reader profile"},
        {"not json", "The file is not a reader profile"},
        {R"({"format":"other"})", "The file is not a reader profile"},
        {R"({"format":"tagbench-reader-profile","version":2})",
         "The profile was written by a newer version of this program"},
        // Values of another kind, or out of any number's range, are compared, never converted.
        {R"({"format":3})", "The file is not a reader profile"},
        {R"({"format":"tagbench-reader-profile","version":"1"})",
         "The profile was written by a newer version of this program"},
        {R"({"format":"tagbench-reader-profile","version":1e40})",
         "The profile was written by a newer version of this program"},
        {R"({"format":"tagbench-reader-profile","version":1,"firmware":"x","settings":[]})",
         "The profile file is damaged: \"model\" is missing"},
        {R"({"format":"tagbench-reader-profile","version":1,"model":"A","firmware":"x"})",
         "The profile file is damaged: \"settings\" is missing"},
        {R"({"format":"tagbench-reader-profile","version":1,"model":"A","firmware":"x",)"
         R"("settings":[{"name":"Power"}]})",
         "The profile file is damaged: \"value\" is missing"},
        {R"({"format":"tagbench-reader-profile","version":1,"model":"A","firmware":"x",)"
         R"("settings":[3]})",
         "The profile file is damaged: a setting is not an object"},
    };
    // The text is added to a failed comparison because several cases share the same message.
    for (const auto& [text, message] : cases) {
        try {
            services::ReaderProfile::fromFileText(text);
            ADD_FAILURE() << "read: " << text;
        } catch (const services::ReaderProfileError& e) {
            EXPECT_EQ(e.message(), message) << text;
        }
    }
}

TEST(ReaderProfile, OnlyARegularFileOfAProfilesSizeAndDepthIsRead) {
    QTemporaryDir folder;
    const QString saved = folder.filePath("lr.json");
    profileOf(readerElements()).writeFile(saved);
    const QString link = folder.filePath("link.json");
    // The link points to a valid profile and is expected to be read: links are followed, and it is
    // the target that has to be a regular file.
    ASSERT_TRUE(QFile::link(saved, link));
    const auto written = [&](const char* name, const QByteArray& content) {
        const QString path = folder.filePath(name);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
        // this lambda returns the path.
        EXPECT_TRUE(test::writeFile(path, content));
        return path;
    };
    // 50,000 groups deep once crashed the reader as it walked them; this depth fits the size.
    const QString deep = written("deep.json", test::nestedProfile(20000, "KESTREL_LR"));
    // Five levels stay within the limit of 16, so this file shows that nesting as such is
    // accepted.
    const QString deepest = written("deepest.json", test::nestedProfile(5, "KESTREL_LR"));
    // One byte above the limit of 1048576. The content is only spaces, so the size message shows
    // that the size is checked before the text is parsed.
    const QString huge = written("huge.json", QByteArray(1024 * 1024 + 1, ' '));
    // Opening a FIFO for reading normally blocks until something opens it for writing. A reader
    // that did not check the file type first could hang here instead of failing.
    const QString fifo = test::makeFifo(folder, "fifo");
    ASSERT_FALSE(fifo.isEmpty());
    // An empty message marks a file that must be read. /dev/zero is listed because it never ends,
    // so reading it to the end would not finish.
    const std::pair<QString, QString> cases[] = {
        {saved, QString()},
        {link, QString()},
        {deepest, QString()},
        {deep, "The profile " + deep + " nests deeper than 16 levels"},
        {huge, "The profile " + huge + " is larger than 1048576 bytes"},
        {fifo, "The profile " + fifo + " is not a regular file"},
        {"/dev/zero", "The profile /dev/zero is not a regular file"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path.toStdString());
        try {
            EXPECT_FALSE(services::ReaderProfile::readFile(path).values.isEmpty());
            // Catches a file that was read although a refusal was expected. In the opposite case
            // the handler compares the error with an empty message and fails.
            EXPECT_TRUE(message.isEmpty());
        } catch (const services::ReaderProfileError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
    try {
        // The depth limit also holds for text that does not come from a file; the message then has
        // no path to name.
        services::ReaderProfile::fromFileText(test::nestedProfile(20000, "KESTREL_LR"));
        ADD_FAILURE() << "read";
    } catch (const services::ReaderProfileError& e) {
        EXPECT_EQ(e.message(), "The profile nests deeper than 16 levels");
    }
}

TEST(ReaderProfile, ApplyingStopsAtTheFirstRefusedWrite) {
    services::ReaderProfile profile = profileOf(readerElements());
    setValue(profile, "Power", "25");
    setValue(profile, "Region", "fcc");
    setValue(profile, "Order", "4");
    services::ProfilePlan plan = services::planProfile(profile, "KESTREL_LR", readerElements());
    // Fatal on purpose: the checks below rely on exactly the writes Power, Region and Order.
    ASSERT_EQ(plan.writes.size(), 3);

    QStringList written;
    // The coroutine uses the lambda's captures, so the lambda is a named variable that outlives
    // the wait. The element is taken by value, which keeps it alive in the coroutine's frame.
    const auto refuseRegion = [&](rfid::ConfigElementPtr element) -> QCoro::Task<bool> {
        written << element->name;
        co_return element->name != "Region";
    };
    // The result is the name of the refused setting. Power was accepted before it and is not
    // written again afterwards, and Order is never tried.
    EXPECT_EQ(QCoro::waitFor(services::applyProfile(plan, refuseRegion)),
              std::optional<QString>("Region"));
    EXPECT_EQ(written, (QStringList{"Power", "Region"}));

    written.clear();
    const auto acceptAll = [&](rfid::ConfigElementPtr element) -> QCoro::Task<bool> {
        written << element->name;
        co_return true;
    };
    // The same plan is applied a second time and still offers all three writes, starting again
    // from Power. An empty result means that none was refused.
    EXPECT_EQ(QCoro::waitFor(services::applyProfile(plan, acceptAll)), std::nullopt);
    EXPECT_EQ(written, (QStringList{"Power", "Region", "Order"}));
}

}  // namespace
}  // namespace tagbench
