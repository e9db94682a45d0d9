// Preparing a reader for operations on the selected tag, and undoing it afterwards.
#include <cctype>

#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/inventory/tag_operation_preparation.h"
#include "services/inventory_fixture.h"

namespace tagbench::test {
namespace {

using Kind = ScriptedReader::Kind;

// Gives the session the notifier's selection, the scripted reader and a mode switch that logs its
// requests. A test scripts the replies, selects a row, runs the session and then compares the
// commands sent, the modes asked for and the errors shown.
class PreparationFixture : public InventoryNotifierFixture {
protected:
    services::TagOperationPreparation preparation() {
        // The callbacks capture the fixture and look the reader up when called, so useReader() has
        // to come before the session runs, not before this call.
        return services::TagOperationPreparation(
            {&notifier, [this] { return link->reader; },
             [this](std::optional<rfid::HfReaderMode> mode) { return setMode(mode); }});
    }

    // What the configuration service does: switch the reader, report failures itself.
    QCoro::Task<void> setMode(std::optional<rfid::HfReaderMode> mode) {
        // Logged before the checks below, so even a request that sends no command leaves a trace.
        // An empty list therefore means the session never asked for a mode.
        modes << (mode ? rfid::protocolWord(*mode) : QStringLiteral("none"));
        // Gives null for a UHF reader and also when there is no reader, and both end the switch
        // without a command.
        auto* hf = dynamic_cast<reader::HfReader*>(link->reader.get());
        if (!mode || !hf) {
            co_return;
        }
        try {
            co_await hf->setMode(rfid::protocolWord(*mode));
        } catch (...) {
            // The exception ends here after being reported, so the session can't tell that the
            // switch failed and goes on to select the tag.
            snackBar.showError("Failed to set reader mode");
        }
    }

    // Runs the session; the operation notes the type of the selected row it is offered.
    void runSession() {
        // run() works on this object across suspensions, so it stays in a local until waitFor()
        // has returned.
        services::TagOperationPreparation session = preparation();
        QCoro::waitFor(session.run([this]() -> QCoro::Task<void> {
            const auto* row =
                dynamic_cast<const rfid::HfInventoryResult*>(notifier.selectedResult().get());
            // Read inside the operation because the selection is gone once the session ends, and
            // because detection may have changed the tag type by now.
            seenType = row ? rfid::enumName(row->tag.tagType) : QStringLiteral("not HF");
            // Marks the border in the command log: what was sent up to here is preparation, what
            // follows is restoring.
            commandsBeforeOperation = link->sent().size();
            co_return;
        }));
    }

    QStringList modes;
    QString seenType;
    // Stays at -1 until an operation has run, a value no command count can have.
    qsizetype commandsBeforeOperation = -1;
};

struct SessionCase {
    const char* name;
    // Mode the settings hold when the session starts, and the one it has to return to if it
    // switches.
    std::optional<QString> readerMode;
    rfid::TagType tagType;
    QStringList detection;  // answer to AT+DTT, if one is expected
    QString seenType;
    QStringList before;  // commands before the operation
    QStringList after;   // commands after it
};

// GoogleTest finds this by argument lookup and prints the case name instead of the bytes of the
// struct.
void PrintTo(const SessionCase& c, std::ostream* os) {
    *os << c.name;
}

class HfSessions : public PreparationFixture, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(HfSessions, PrepareTheReaderAndRestoreIt) {
    const SessionCase& c = GetParam();
    ScriptedReader& r = useReader(Kind::hfAt);
    // Set directly in the settings, so that no mode command shows up in the log before the session
    // starts. The cast relies on the reader being of kind hfAt.
    static_cast<reader::HfReaderSettings&>(r.reader->settings()).mode = c.readerMode;
    for (const char* mode : {"AUTO", "ISO15", "ISO14A"}) {
        r.on(QStringLiteral("AT+MOD=") + mode, {"OK"});
    }
    r.on("AT+SEL=E004A1", {"OK"});
    r.on("AT+DEL", {"OK"});
    // Without a scripted answer the case expects no AT+DTT at all; the comparison with `before`
    // would show one.
    if (!c.detection.isEmpty()) {
        r.on("AT+DTT", c.detection);
    }
    notifier.selectData(
        std::make_shared<rfid::HfInventoryResult>(rfid::HfTag{"E004A1", c.tagType}));

    runSession();

    EXPECT_EQ(seenType, c.seenType);
    const QStringList sent = r.sent();
    EXPECT_EQ(sent.mid(0, commandsBeforeOperation), c.before);
    EXPECT_EQ(sent.mid(commandsBeforeOperation), c.after);
    // The session drops the selection at the end, whatever the tag type was.
    EXPECT_EQ(notifier.selectedResult(), nullptr);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(" | ").toStdString();
}

// A mode command is expected only where the reader's mode does not suit the tag, and a restoring
// one only after such a switch. An NTAG_213 in ISO15 goes to ISO14A and back, while an ISO15 tag
// in ISO15 is just selected and deselected. A tag that stays unknown after detection is selected
// in the mode the reader already has.
INSTANTIATE_TEST_SUITE_P(
    Cases, HfSessions,
    ::testing::Values(SessionCase{"iso15_tag_in_auto",
                                  "AUTO",
                                  rfid::TagType::ISO15,
                                  {},
                                  "ISO15",
                                  {"AT+MOD=ISO15", "AT+SEL=E004A1"},
                                  {"AT+DEL", "AT+MOD=AUTO"}},
                      SessionCase{"iso15_tag_in_iso15",
                                  "ISO15",
                                  rfid::TagType::ISO15,
                                  {},
                                  "ISO15",
                                  {"AT+SEL=E004A1"},
                                  {"AT+DEL"}},
                      SessionCase{"ntag_in_iso15",
                                  "ISO15",
                                  rfid::TagType::NTAG_213,
                                  {},
                                  "NTAG_213",
                                  {"AT+MOD=ISO14A", "AT+SEL=E004A1"},
                                  {"AT+DEL", "AT+MOD=ISO15"}},
                      SessionCase{"mifare_in_iso14a",
                                  "ISO14A",
                                  rfid::TagType::MFC_1k,
                                  {},
                                  "MFC_1k",
                                  {"AT+SEL=E004A1"},
                                  {"AT+DEL"}},
                      // The screens follow the detected type.
                      SessionCase{"unknown_tag_detected",
                                  "AUTO",
                                  rfid::TagType::unknown,
                                  {"+DTT: E004A1,ISO15", "OK"},
                                  "ISO15",
                                  {"AT+DTT", "AT+MOD=ISO15", "AT+SEL=E004A1"},
                                  {"AT+DEL", "AT+MOD=AUTO"}},
                      SessionCase{"unknown_tag_stays_unknown",
                                  "ISO14A",
                                  rfid::TagType::unknown,
                                  {"OK"},
                                  "unknown",
                                  {"AT+DTT", "AT+SEL=E004A1"},
                                  {"AT+DEL"}},
                      // A mode the reader reported that is no known mode cannot be returned to.
                      SessionCase{"mode_not_known",
                                  "FELICA",
                                  rfid::TagType::ISO15,
                                  {},
                                  "ISO15",
                                  {"AT+MOD=ISO15", "AT+SEL=E004A1"},
                                  {"AT+DEL"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreparationFixture, FailuresDoNotStopTheSession) {
    ScriptedReader& r = useReader(Kind::hfAt);
    static_cast<reader::HfReaderSettings&>(r.reader->settings()).mode = QStringLiteral("AUTO");
    // The switch, the selection and the deselection all fail, yet all four commands are still
    // sent, and the old mode is restored although the switch away from it was refused.
    r.on("AT+MOD=ISO15", {"ERROR"});
    r.on("AT+SEL=E004A1", {"ERROR"});
    r.on("AT+DEL", {"ERROR"});
    r.on("AT+MOD=AUTO", {"OK"});
    notifier.selectData(
        std::make_shared<rfid::HfInventoryResult>(rfid::HfTag{"E004A1", rfid::TagType::ISO15}));

    runSession();

    EXPECT_EQ(seenType, "ISO15");
    EXPECT_EQ(r.sent(), (QStringList{"AT+MOD=ISO15", "AT+SEL=E004A1", "AT+DEL", "AT+MOD=AUTO"}));
    // The first text comes from setMode() in the fixture, the other two from the session: one for
    // AT+SEL and the same wording again for AT+DEL.
    EXPECT_EQ(errors(), (QStringList{"Failed to set reader mode", "Failed to selected tag E004A1",
                                     "Failed to selected tag E004A1"}));
    EXPECT_EQ(notifier.selectedResult(), nullptr);
}

TEST_F(PreparationFixture, UhfReaderOnlyRunsTheOperation) {
    ScriptedReader& r = useReader(Kind::uhfAt);
    notifier.selectData(std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{"E200", {}, 0}, 1));
    runSession();
    EXPECT_EQ(seenType, "not HF");
    EXPECT_TRUE(r.sent().isEmpty());
    // Not even a request for "no mode" was made; for this reader only the operation and the
    // clearing of the selection remain.
    EXPECT_TRUE(modes.isEmpty());
    EXPECT_EQ(notifier.selectedResult(), nullptr);
}

TEST_F(PreparationFixture, RestoresAlsoWhenTheOperationThrows) {
    ScriptedReader& r = useReader(Kind::hfAt);
    static_cast<reader::HfReaderSettings&>(r.reader->settings()).mode = QStringLiteral("AUTO");
    r.on("AT+MOD=ISO15", {"OK"});
    r.on("AT+MOD=AUTO", {"OK"});
    r.on("AT+SEL=E004A1", {"OK"});
    r.on("AT+DEL", {"OK"});
    notifier.selectData(
        std::make_shared<rfid::HfInventoryResult>(rfid::HfTag{"E004A1", rfid::TagType::ISO15}));

    bool escaped = false;
    // Kept in a named local, since the coroutine below uses it by reference until it has finished.
    services::TagOperationPreparation prepared = preparation();
    // The closure has a name because a coroutine lambda reads its captures from the closure
    // object, which must still exist each time the coroutine resumes.
    auto session = [&]() -> QCoro::Task<void> {
        try {
            co_await prepared.run([]() -> QCoro::Task<void> {
                throw std::runtime_error("screen failed");
                // Never reached, but it makes the lambda a coroutine: the exception is then stored
                // in the task and appears when the session awaits it, not during the plain call.
                co_return;
            });
        } catch (const std::runtime_error&) {
            escaped = true;
        }
    };
    QCoro::waitFor(session());
    EXPECT_TRUE(escaped);
    // The request for AUTO shows that restoring ran before the exception got out to the caller.
    EXPECT_EQ(modes, (QStringList{"ISO15", "AUTO"}));
    // The mode goes back last, after the tag has been deselected.
    EXPECT_EQ(r.sent().last(), "AT+MOD=AUTO");
}

}  // namespace
}  // namespace tagbench::test
