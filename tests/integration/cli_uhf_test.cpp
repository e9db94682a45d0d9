// tagbench-cli against a simulated UHF AT reader over loopback TCP: identification, every
// inventory kind, the configuration and tag memory.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

#include "integration/cli_process.h"
#include "rfid/epc_decoder.h"
#include "sim/sim_process.h"
#include "support/hostile_files.h"

namespace tagbench {
namespace {

using clitest::CliRunner;
using clitest::text;

// Runs the tool once per command against a simulated reader and checks its exit status, its
// printed lines, its error lines and, where settings are written, the commands that reached the
// reader. Tests go through run(), which adds the address of the simulator the suite shares; a test
// that needs a reader that refuses a command starts a second simulator with --fail. Two free
// helpers serve the settings and profile tests: sentLines reads the commands back from a trace,
// and editProfile changes one value in a saved profile.
class CliUhfTest : public ::testing::Test {
protected:
    // Every connection is a reader of its own on the simulator, so one process serves all tests.
    static void SetUpTestSuite() {
        sim = std::make_unique<simtest::SimProcess>();
        ASSERT_TRUE(sim->start({"--model", "KESTREL_LR", "--tags", "8", "--seed", "2"}));
    }
    // Ends the simulator here instead of during static destruction after main. CliUhfInventoryTest
    // inherits both functions and is a suite of its own, so they run again for it and the pointer
    // is filled anew.
    static void TearDownTestSuite() { sim.reset(); }

    // Valid only between SetUpTestSuite and TearDownTestSuite, as it asks the running simulator
    // for its port.
    static QString address() { return QStringLiteral("127.0.0.1:%1").arg(sim->port()); }

    // The connection options go in front of the command, and so do further options such as --trace
    // when a caller puts them first in its list.
    clitest::CliResult run(QStringList arguments) {
        return cli.run(QStringList{"--tcp", address()} + arguments);
    }

    // The EPCs at the inventory antenna, from the tool's own inventory.
    QStringList epcs() {
        const auto result = run({"inventory"});
        // An EXPECT and not an ASSERT, because ASSERT returns without a value and this function
        // returns a list. Callers must therefore check for an empty list themselves.
        EXPECT_EQ(result.status, 0) << result.describe();
        QStringList found;
        for (const auto& row : result.json()) {
            found << text(row["epc"]);
        }
        return found;
    }

    // An inline static member, so the parameterised fixture derived from this class uses the same
    // pointer.
    static inline std::unique_ptr<simtest::SimProcess> sim;
    CliRunner cli;
};

TEST_F(CliUhfTest, IdentifyReportsTheDeviceAndWritesNoSettingsFile) {
    const auto result = run({"identify"});
    ASSERT_EQ(result.status, 0) << result.describe();
    EXPECT_TRUE(result.err.isEmpty()) << result.describe();
    const auto values = result.json();
    ASSERT_EQ(values.size(), 1u) << result.describe();
    const nlohmann::json& device = values.front();
    std::vector<std::string> keys;
    for (const auto& [key, value] : device.items()) {
        keys.push_back(key);
    }
    // nlohmann::json sorts keys; the order on the wire is checked on the raw line.
    EXPECT_TRUE(result.out.startsWith(
        "{\"firmwareName\":\"KESTREL_LR_FW\",\"firmwareVersion\":\"3.12\",\"hardwareName\":"
        "\"KESTREL_LR\",\"hardwareVersion\":\"2.1\",\"serialNumber\":\"SIM"))
        << result.describe();
    // Five keys are in the raw text above and readerClass is the sixth, so a key added to the
    // output fails here.
    EXPECT_EQ(keys.size(), 6u);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SIM\\d{8}$"))
                    .match(text(device["serialNumber"]))
                    .hasMatch())
        << device.dump();
    EXPECT_EQ(device["readerClass"], "ReaderKestrelLR");
    // The window's connection settings file lives in the documents folder below the home.
    EXPECT_TRUE(cli.filesInHome().isEmpty()) << cli.filesInHome().join(' ').toStdString();
}

// One way of taking inventory with the result it must give. The name becomes part of the test
// name, so it may hold only letters, digits and underscores.
struct InventoryCase {
    const char* name;
    QStringList options;
    // Tags at the inventory antenna (2 of 8) or at all four antennas.
    int rows;
    // A continuous run sees every tag many times in one second; the merge keeps one row each.
    bool seenRepeatedly;
};

class CliUhfInventoryTest : public CliUhfTest,
                            public ::testing::WithParamInterface<InventoryCase> {};

// Looks at the output three times: the raw lines for key order and format, the parsed rows for
// their values, and the collected sets for what holds across rows.
TEST_P(CliUhfInventoryTest, PrintsOneMergedRowPerTag) {
    const auto result = run(QStringList{"inventory"} + GetParam().options);
    ASSERT_EQ(result.status, 0) << result.describe();
    EXPECT_TRUE(result.err.isEmpty()) << result.describe();
    const auto rows = result.json();
    ASSERT_EQ(rows.size(), size_t(GetParam().rows)) << result.describe();

    // Left open at the end, so that a time zone may follow the milliseconds.
    const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}"));
    QSet<QString> epcs;
    QSet<int> antennas;
    // Matches the raw text because parsing loses the order of the keys. An EPC is 3034 and 20 more
    // hex digits, 24 in all or 96 bits; "decoded" is the one key that may be absent.
    for (const QByteArray& line : result.outLines()) {
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\{\"epc\":\"3034[0-9A-F]{20}\",\"tid\":"
                                              "\"[0-9A-F]*\",\"rssi\":-?\\d+,"
                                              "\"antenna\":\\d,(\"decoded\":\"urn:epc:id:"
                                              "sgtin:\\d{7}\\.\\d{6}\\.\\d+\",)?\"count\":\\d+,"
                                              "\"timestamp\":\"[^\"]+\"\\}$"))
                .match(QString::fromUtf8(line))
                .hasMatch())
            << line.toStdString();
    }
    int decoded = 0;
    for (const auto& row : rows) {
        epcs.insert(text(row["epc"]));
        // The simulated EPCs have the SGTIN-96 header and random fields, not all of them valid.
        const QString uri = rfid::decodeEpcUri(text(row["epc"]));
        // The key must be there exactly when the decoder gives a URI: a row with it has to match,
        // and a row without it must belong to an EPC that does not decode.
        if (row.contains("decoded")) {
            EXPECT_EQ(text(row["decoded"]), uri);
            ++decoded;
        } else {
            EXPECT_TRUE(uri.isEmpty()) << row.dump();
        }
        antennas.insert(row["antenna"].get<int>());
        EXPECT_TRUE(iso.match(text(row["timestamp"])).hasMatch()) << row.dump();
        // A single pass counts each tag once. A continuous run has to count higher while the
        // number of rows stays the same, which shows that repeated reads were merged.
        if (GetParam().seenRepeatedly) {
            EXPECT_GT(row["count"].get<int>(), 1) << row.dump();
        } else {
            EXPECT_EQ(row["count"], 1) << row.dump();
        }
    }
    // The set drops duplicates: eight rows with one EPC printed twice would give seven here.
    EXPECT_EQ(epcs.size(), GetParam().rows) << "rows are not merged by EPC";
    // Only the cases with all eight tags can promise all four antennas. With two tags it may also
    // happen that neither EPC decodes, so the check for at least one URI is kept to these cases as
    // well.
    if (GetParam().rows == 8) {
        EXPECT_EQ(antennas, QSet<int>({1, 2, 3, 4}));
        EXPECT_GT(decoded, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CliUhfInventoryTest,
    ::testing::Values(InventoryCase{"Single", {}, 2, false},
                      InventoryCase{"Mux", {"--mux"}, 8, false},
                      InventoryCase{"Report", {"--report"}, 8, false},
                      InventoryCase{"Continuous", {"--continuous", "1"}, 2, true},
                      InventoryCase{"ContinuousMux", {"--mux", "--continuous", "1"}, 8, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliUhfTest, InventoryWritesTheTableToCsvToo) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tags.csv"));
    const auto result = run({"inventory", "--mux", "--csv", path});
    ASSERT_EQ(result.status, 0) << result.describe();
    // The message goes to standard error, which leaves standard output as JSON lines that json()
    // can parse.
    EXPECT_EQ(result.errLines(), QStringList{"Successfully exported data to " + path});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // One heading and eight tags. The last row has no newline after it, or the split would give an
    // empty tenth piece.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines.first().startsWith("EPC,")) << lines.first().toStdString();
    const auto rows = result.json();
    // The shift by one skips the heading. The comma in the comparison makes the whole first column
    // match and not just its beginning.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(
            lines.at(qsizetype(i) + 1)
                .startsWith(QByteArray::fromStdString(rows[i]["epc"].get<std::string>() + ",")))
            << "CSV rows follow the printed order";
    }

    // The parent folder does not exist, so the export cannot open its file and the status turns to
    // 1.
    const auto unwritable = run({"inventory", "--csv", folder.filePath("missing/tags.csv")});
    EXPECT_EQ(unwritable.status, 1) << unwritable.describe();
    EXPECT_EQ(unwritable.errLines(), QStringList{"Could not export data to csv"});
}

// The operator names the --csv file: a symlink there is followed, and stays a symlink.
TEST_F(CliUhfTest, InventoryCsvToASymlinkWritesItsTarget) {
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("kept/tags.csv"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    const QString link = folder.filePath(QStringLiteral("tags.csv"));
    // Only the folder of the target exists so far, so the link points at nothing until the tool
    // writes through it.
    ASSERT_TRUE(QFile::link(target, link));

    const auto result = run({"inventory", "--csv", link});
    ASSERT_EQ(result.status, 0) << result.describe();
    // A tool that wrote a temporary file and renamed it over the given path would leave a regular
    // file here and nothing at the target.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_TRUE(lines.first().startsWith("EPC,")) << lines.first().toStdString();
    // One heading more than the printed rows, again with no newline after the last row.
    EXPECT_EQ(lines.size(), qsizetype(result.json().size()) + 1);
}

TEST_F(CliUhfTest, SettingsAndSet) {
    const auto listed = run({"settings"});
    ASSERT_EQ(listed.status, 0) << listed.describe();
    const auto values = listed.json();
    ASSERT_EQ(values.size(), 1u);
    ASSERT_TRUE(values.front().is_array());
    // The reader starts with every antenna at full power: a group with its children inside.
    const nlohmann::json* power = nullptr;
    // The group is found by its first child, and its name is then taken from the output for the
    // set commands below.
    for (const auto& element : values.front()) {
        ASSERT_EQ(element.size(), 5u) << element.dump();
        // The order of the conditions matters: most values need not be arrays, and index 0 may be
        // read only once the array is known to hold something.
        if (element["value"].is_array() && !element["value"].empty() &&
            element["value"][0].is_object() && element["value"][0]["name"] == "Power Ant 1") {
            power = &element;
        }
    }
    ASSERT_NE(power, nullptr) << listed.describe();
    EXPECT_EQ((*power)["value"][0]["value"], 30);
    const QString group = text((*power)["name"]);

    struct SetCase {
        QStringList arguments;
        int status;
        QStringList messages;
    };
    // Status 2 stands for a known setting with a value it does not take, status 1 for a name that
    // is not found. A group counts as not found too, since only its children can be set. Success
    // prints no message.
    const SetCase cases[] = {
        {{"set", group + "/Power Ant 1", "12"}, 0, {}},
        {{"set", "Session", "2"}, 0, {}},
        // A value the setting does not offer is refused before it reaches the reader.
        {{"set", group + "/Power Ant 1", "31"}, 2, {"Power Ant 1 takes 0 to 30, not \"31\""}},
        {{"set", "Session", "7"}, 2, {"Session takes one of AUTO, 0, 1, 2, 3, not \"7\""}},
        {{"set", "Sesion", "2"}, 1, {"Setting Sesion not found"}},
        {{"set", group + "/Power Ant 9", "2"}, 1, {"Setting " + group + "/Power Ant 9 not found"}},
        {{"set", group, "2"}, 1, {"Setting " + group + " not found"}},
    };
    for (const SetCase& setCase : cases) {
        const auto result = run(setCase.arguments);
        EXPECT_EQ(result.status, setCase.status)
            << setCase.arguments.join(' ').toStdString() << "\n"
            << result.describe();
        EXPECT_EQ(result.errLines(), setCase.messages) << result.describe();
    }
}

TEST_F(CliUhfTest, SetReachesTheReader) {
    // The same valid write, refused by a reader that fails the session command.
    simtest::SimProcess failing;
    // The value 2 is one that Session offers, so it passes the tool's own check and goes out to
    // the reader. The failure is then reported with status 1, not the 2 of a refused value.
    ASSERT_TRUE(failing.start({"--model", "KESTREL_LR", "--fail", "AT+SES="}));
    const auto result = cli.run(
        {"--tcp", QStringLiteral("127.0.0.1:%1").arg(failing.port()), "set", "Session", "2"});
    EXPECT_EQ(result.status, 1) << result.describe();
    EXPECT_EQ(result.errLines(), QStringList{"Failed to set config Session"});
}

// The lines the tool sent to the reader, from its trace file.
QStringList sentLines(const QString& tracePath) {
    QFile file(tracePath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << tracePath.toStdString();
    QStringList sent;
    while (!file.atEnd()) {
        // Parsing without exceptions turns a bad line into a discarded value, which is not an
        // object and so is skipped.
        const auto entry = nlohmann::json::parse(file.readLine().toStdString(), nullptr, false);
        // The default stands in for a missing direction, so an entry without one is passed over.
        if (entry.is_object() && entry.value("dir", "") == "tx") {
            sent << text(entry["line"]);
        }
    }
    return sent;
}

TEST_F(CliUhfTest, SetRefusesAValueTheSettingDoesNotTakeAndSendsNothing) {
    QTemporaryDir folder;
    const QString trace = folder.filePath("trace.jsonl");
    // Each row names a setting, a value and the start of the command that would write it, so that
    // reads and other traffic in the trace do not count as writes.
    const struct {
        QString name;
        QString value;
        // The command that writes the setting.
        QString command;
        // Nothing for a value that is written.
        std::optional<QString> refusal;
    } cases[] = {
        // Written as given: the trace shows the command, so its absence below means something.
        {"Power Values/Power Ant 1", "12", "AT+PWR=", std::nullopt},
        {"Power Values/Power Ant 1", "abc", "AT+PWR=", "Power Ant 1 takes 0 to 30, not \"abc\""},
        {"Power Values/Power Ant 1", "", "AT+PWR=", "Power Ant 1 takes 0 to 30, not \"\""},
        {"Q Value/Q Start", "abc", "AT+Q=", "Q Start takes 0 to 15, not \"abc\""},
        {"Inventory Settings/Fast Start", "yes",
         "AT+INVS=", "Fast Start takes true or false, not \"yes\""},
        {"Inventory Settings/Fast Start", "1",
         "AT+INVS=", "Fast Start takes true or false, not \"1\""},
        {"Mux Sequence", "1,5",
         "AT+MUX=", "Mux Sequence takes a list of 1 to 4 separated by \",\", not \"1,5\""},
    };
    for (const auto& c : cases) {
        // Removes the trace of the previous case, so that every line found afterwards comes from
        // this run. As sentLines expects the file to open, even a refused value has to leave a
        // trace behind.
        QFile::remove(trace);
        const auto result = run({"--trace", trace, "set", c.name, c.value});
        const QString what = c.name + " = \"" + c.value + '"';
        QStringList writes;
        for (const QString& line : sentLines(trace)) {
            if (line.startsWith(c.command)) {
                writes << line;
            }
        }
        if (!c.refusal) {
            EXPECT_EQ(result.status, 0) << what.toStdString() << "\n" << result.describe();
            // One command carries the power of all four antennas: antenna 1 changes to 12 and the
            // other three are sent again at 30.
            EXPECT_EQ(writes, QStringList{"AT+PWR=12,30,30,30"}) << what.toStdString();
            continue;
        }
        EXPECT_EQ(result.status, 2) << what.toStdString() << "\n" << result.describe();
        EXPECT_EQ(result.errLines(), QStringList{*c.refusal}) << result.describe();
        EXPECT_TRUE(writes.isEmpty())
            << what.toStdString() << ": " << writes.join(' ').toStdString();
    }
}

// The profile file with one setting ("Group/Child" for a child) set to a text.
void editProfile(const QString& path, const QString& setting, const QString& value) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The ordered type keeps the keys in the order the tool saved them, so the edit changes
    // nothing but the value.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(file.readAll().toStdString());
    file.close();
    // "Session" gives one part and names a setting itself; "Power Values/Power Ant 1" gives two,
    // the group and its child.
    const QStringList parts = setting.split('/');
    bool found = false;
    for (auto& entry : json["settings"]) {
        if (entry["name"] != parts[0].toStdString()) {
            continue;
        }
        if (parts.size() == 1) {
            // The value is stored as text, so "12" goes in as a string and not as a number.
            entry["value"] = value.toStdString();
            found = true;
        }
        // value() returns a copy, and an empty array if the entry has no children. This loop can
        // therefore only find out whether the child exists; the change is made below through a
        // reference to the entry itself.
        for (auto& child : entry.value("children", nlohmann::ordered_json::array())) {
            if (parts.size() == 2 && child["name"] == parts[1].toStdString()) {
                found = true;
            }
        }
        if (parts.size() == 2) {
            for (auto& child : entry["children"]) {
                if (child["name"] == parts[1].toStdString()) {
                    child["value"] = value.toStdString();
                }
            }
        }
    }
    // A misspelt setting fails the test here, before the file is opened for writing, so the
    // profile stays whole. The ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(found) << setting.toStdString();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed when the function returns, so the tool started next reads the finished
    // text.
    file.write(QByteArray::fromStdString(json.dump(2)));
}

TEST_F(CliUhfTest, ProfileSavedFromOneReaderLoadsOntoAnotherOfTheSameModel) {
    QTemporaryDir folder;
    const QString path = folder.filePath("kestrel.json");
    const auto saved = run({"profile", "save", path});
    ASSERT_EQ(saved.status, 0) << saved.describe();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto profile = nlohmann::json::parse(file.readAll().toStdString());
    file.close();
    EXPECT_EQ(profile["model"], "KESTREL_LR");
    EXPECT_EQ(profile["firmware"], "KESTREL_LR_FW 3.12");
    QString powerGroup;
    QString session;
    // The name of the power group and the current session are taken from the saved profile, so the
    // edits below do not depend on what the reader starts with.
    for (const auto& setting : profile["settings"]) {
        if (setting.contains("children") && !setting["children"].empty() &&
            setting["children"][0]["name"] == "Power Ant 1") {
            powerGroup = text(setting["name"]);
        }
        if (setting["name"] == "Session") {
            session = text(setting["value"]);
        }
    }
    ASSERT_FALSE(powerGroup.isEmpty()) << profile.dump();
    ASSERT_FALSE(session.isEmpty()) << profile.dump();

    // Onto a reader set as the profile is: nothing to change, nothing written.
    const auto same = run({"profile", "load", path});
    EXPECT_EQ(same.status, 0) << same.describe();
    // Differences go to standard output, so an empty one means that none were found.
    EXPECT_TRUE(same.out.isEmpty()) << same.describe();

    // The differences are listed in the dialog's order, then written.
    const QString otherSession = session == "2" ? "1" : "2";
    // One top-level setting and one child of a group, so both forms of name are covered. The new
    // session is 1 if the saved one is 2, and 2 otherwise, so it differs in any case.
    editProfile(path, "Session", otherSession);
    editProfile(path, powerGroup + "/Power Ant 1", "12");
    const auto changed = run({"profile", "load", path});
    ASSERT_EQ(changed.status, 0) << changed.describe();
    EXPECT_TRUE(changed.err.isEmpty()) << changed.describe();
    // Each difference is turned into one text, such as "Session: 1 -> 2", so that a mismatch
    // prints readably.
    QStringList differences;
    for (const auto& line : changed.json()) {
        differences << text(line["name"]) + ": " + text(line["current"]) + " -> " +
                           text(line["profile"]);
    }
    QStringList expected{powerGroup + "/Power Ant 1: 30 -> 12",
                         "Session: " + session + " -> " + otherSession};
    // Either order of the two is accepted: if the session was listed first, the expected lines are
    // swapped to match.
    if (differences.size() == 2 && differences[0].startsWith("Session")) {
        std::swap(expected[0], expected[1]);
    }
    EXPECT_EQ(differences, expected);

    // A reader that refuses the session command: the load stops with the service's message.
    simtest::SimProcess failing;
    // The profile still holds the edited session, so loading it onto this new reader has to send
    // the command that it fails.
    ASSERT_TRUE(failing.start({"--model", "KESTREL_LR", "--fail", "AT+SES="}));
    const auto refused = cli.run(
        {"--tcp", QStringLiteral("127.0.0.1:%1").arg(failing.port()), "profile", "load", path});
    EXPECT_EQ(refused.status, 1) << refused.describe();
    EXPECT_EQ(refused.errLines(), QStringList{"Failed to set config Session"});
}

TEST_F(CliUhfTest, ProfileLoadRefusesWhatIsNotAProfileOfThisModel) {
    QTemporaryDir folder;
    const QString path = folder.filePath("other.json");
    ASSERT_EQ(run({"profile", "save", path}).status, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // This local hides the helper function text() for the rest of the test.
    QByteArray text = file.readAll();
    file.close();
    // The search text includes the space after the colon, so it depends on how the tool lays out
    // the file. If it did not match, the profile would stay valid and the first case below would
    // fail.
    text.replace("\"model\": \"KESTREL_LR\"", "\"model\": \"KESTREL_FL\"");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    const QString garbage = folder.filePath("garbage.json");
    QFile garbageFile(garbage);
    ASSERT_TRUE(garbageFile.open(QIODevice::WriteOnly));
    // Well-formed JSON without the content of a profile, so the refusal cannot come from the
    // parser.
    garbageFile.write("{\"tags\": []}");
    garbageFile.close();

    const struct {
        QStringList arguments;
        int status;
        QStringList messages;
    } cases[] = {
        {{"profile", "load", path},
         1,
         {"The profile is for a KESTREL_FL reader and cannot be loaded onto a KESTREL_LR reader"}},
        {{"profile", "load", garbage}, 1, {"The file is not a reader profile"}},
        {{"profile", "load", folder.filePath("missing.json")},
         1,
         {"Could not read the profile " + folder.filePath("missing.json")}},
        {{"profile", "save", folder.filePath("missing/kestrel.json")},
         1,
         {"Could not write the profile to " + folder.filePath("missing/kestrel.json")}},
    };
    for (const auto& c : cases) {
        const auto result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.describe();
        EXPECT_EQ(result.errLines(), c.messages) << result.describe();
    }
    // An unknown action is a usage error with status 2, while the failures above, which concern
    // files and models, give 1.
    const auto usage = run({"profile", "copy", path});
    EXPECT_EQ(usage.status, 2) << usage.describe();
}

TEST_F(CliUhfTest, AProfileWithAValueTheReaderDoesNotTakeIsRefusedBeforeAnyWrite) {
    QTemporaryDir folder;
    const QString path = folder.filePath("kestrel.json");
    ASSERT_EQ(run({"profile", "save", path}).status, 0);
    // A good change comes first in the dialog's order; the bad one stops the whole load.
    editProfile(path, "Power Values/Power Ant 2", "12");
    editProfile(path, "Inventory Settings/Fast Start", "yes");
    const QString trace = folder.filePath("trace.jsonl");
    const auto result = run({"--trace", trace, "profile", "load", path});
    // Status 1, although the set command gives 2 for the same value: here the fault lies in the
    // file and not in the arguments.
    EXPECT_EQ(result.status, 1) << result.describe();
    EXPECT_EQ(result.errLines(),
              QStringList{"The profile's Inventory Settings/Fast Start does not fit this reader: "
                          "Fast Start takes true or false, not \"yes\""});
    EXPECT_TRUE(result.out.isEmpty()) << result.describe();
    QStringList writes;
    for (const QString& line : sentLines(trace)) {
        // Counts a command with "AT+" and an equals sign as a write, whichever setting it is for.
        // That way the good power change is caught as well if it was sent before the bad value was
        // noticed.
        if (line.startsWith("AT+") && line.contains('=')) {
            writes << line;
        }
    }
    EXPECT_TRUE(writes.isEmpty()) << writes.join(' ').toStdString();

    // The same file put right loads, so the trace does show writes when there are some.
    editProfile(path, "Inventory Settings/Fast Start", "true");
    // The trace of the refused load must go first, so that the line found next can only come from
    // this one.
    QFile::remove(trace);
    const auto loaded = run({"--trace", trace, "profile", "load", path});
    EXPECT_EQ(loaded.status, 0) << loaded.describe();
    // The second of the four values is antenna 2, changed to 12 by the first edit.
    EXPECT_TRUE(sentLines(trace).contains("AT+PWR=30,12,30,30"));
}

TEST_F(CliUhfTest, ProfileLoadRefusesDeepProfilesAndDevicesInOneLineWithoutGrowing) {
    QTemporaryDir folder;
    // Takes folder by reference and returns the path. It uses EXPECT because an ASSERT cannot
    // leave a function that returns a value.
    const auto written = [&](const char* name, const QByteArray& content) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(test::writeFile(path, content));
        return path;
    };
    // 50,000 groups deep once crashed the tool, and /dev/zero grew it to gigabytes.
    const QString deepest = written("deepest.json", test::nestedProfile(50000, "KESTREL_LR"));
    // The two depths meet different limits: 50,000 levels make the file too large, while 20,000
    // stay below the size limit and so get as far as the check on nesting.
    const QString deep = written("deep.json", test::nestedProfile(20000, "KESTREL_LR"));
    // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here.
    // A tool that simply opened it would hang until the runner's time limit.
    const QString fifo = test::makeFifo(folder, "fifo");
    ASSERT_FALSE(fifo.isEmpty());
    const std::pair<QString, QString> cases[] = {
        {deepest, "The profile " + deepest + " is larger than 1048576 bytes"},
        {deep, "The profile " + deep + " nests deeper than 16 levels"},
        {"/dev/zero", "The profile /dev/zero is not a regular file"},
        {fifo, "The profile " + fifo + " is not a regular file"},
    };
    // Comparing the whole list of error lines also proves that nothing but the one message was
    // printed.
    for (const auto& [path, message] : cases) {
        const auto result = run({"profile", "load", path});
        EXPECT_EQ(result.status, 1) << result.describe();
        EXPECT_EQ(result.errLines(), QStringList{message}) << result.describe();
        EXPECT_TRUE(result.out.isEmpty()) << result.describe();
    }
    // The limit is 524,288 KB, or 512 MB. The figure is the peak over all finished children of
    // this test program, so a large run in an earlier test would count here too.
    EXPECT_LT(clitest::peakChildResidentKb(), 512 * 1024);
}

TEST_F(CliUhfTest, ReadAndWriteTagMemory) {
    const QStringList found = epcs();
    ASSERT_FALSE(found.isEmpty());
    const QString epc = found.first();

    const auto epcBank =
        run({"uhf-read", "--epc", epc, "--bank", "EPC", "--start", "0", "--length", "12"});
    ASSERT_EQ(epcBank.status, 0) << epcBank.describe();
    // Lengths count bytes and the output is hex: 12 bytes give the 24 digits of the EPC, so the
    // bank read from 0 must equal the EPC used to select the tag.
    EXPECT_EQ(epcBank.outLines(), QList<QByteArray>{epc.toLatin1()});

    const auto tid =
        run({"uhf-read", "--epc", epc, "--bank", "TID", "--start", "0", "--length", "4"});
    ASSERT_EQ(tid.status, 0) << tid.describe();
    // Four bytes print as eight hex digits.
    EXPECT_EQ(tid.outLines(), QList<QByteArray>{"E2801160"});

    const auto written =
        run({"uhf-write", "--epc", epc, "--bank", "User", "--start", "2", "--data", "11223344"});
    EXPECT_EQ(written.status, 0) << written.describe();
    // The confirmation goes to standard error, as with the CSV export, and is the only line there.
    EXPECT_EQ(written.errLines(), QStringList{"Successfully wrote data to tag " + epc});

    // The same tag that just took a write to its User bank, so the refusal is down to the TID
    // bank.
    const auto refused =
        run({"uhf-write", "--epc", epc, "--bank", "TID", "--start", "0", "--data", "1122"});
    EXPECT_EQ(refused.status, 1) << refused.describe();
    ASSERT_EQ(refused.errLines().size(), 1) << refused.describe();
    EXPECT_TRUE(refused.errLines().first().startsWith("Failed to write data to tag " + epc))
        << refused.describe();
}

TEST_F(CliUhfTest, UnknownTagIsNotFound) {
    // The EPC begins with 3034 like the simulated ones but has 8 digits where they have 24, so no
    // tag can carry it. The search has to compare whole EPCs and not just their beginning.
    const auto result =
        run({"uhf-read", "--epc", "30340000", "--bank", "EPC", "--start", "0", "--length", "2"});
    EXPECT_EQ(result.status, 1) << result.describe();
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_EQ(result.errLines(), QStringList{"Tag 30340000 not found"});
}

}  // namespace
}  // namespace tagbench
