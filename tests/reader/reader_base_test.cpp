/*
 * Checks how reader replies, exit codes and refusals turn into results or exceptions, for the AT
 * reader of the fixture and for the UHF and HF readers of the ASCII family. Failures are compared
 * as values: a helper catches whatever a call or task throws and reduces it to a Failure, with
 * none() standing for success. A fake transport takes the place of the device, so a test can feed
 * lines, refuse a write, or prove that nothing was written. The later tests run tables of
 * operations through a std::function that takes the reader, so one loop can cover methods with
 * different signatures and result types.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

#include "reader/exit_code_handler.h"
#include "reader/hf/hf_reader_ascii.h"
#include "reader/uhf/uhf_reader_ascii.h"
#include "reader/uhf_reader_fixture.h"

namespace tagbench::test {
namespace {

// Turns a synchronous call into a comparable Failure, so that success and failure fit in one
// expected column. The exception has to be described inside the handler, because
// std::current_exception() returns null once the handler is left.
Failure failureOfCall(const std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        return describeFailure(std::current_exception());
    }
    return none();
}

// The rows fix the order of the checks: timeout first, then the exact no-tags text, then the error
// code. A timeout with "<NO TAGS FOUND>" therefore stays a timeout, while the same text with ok
// still throws. Any other text that comes with ok is ignored.
TEST(ExitCodeTest, UhfVariantChecksTimeOutFirstAndNoTagsEvenAfterOk) {
    const struct {
        reader::CmdExitCode code;
        QString readerText;
        Failure expected;
    } cases[] = {
        {reader::CmdExitCode::ok, "", none()},
        {reader::CmdExitCode::ok, "some reader remark", none()},
        {reader::CmdExitCode::ok, "<NO TAGS FOUND>", noTags()},
        {reader::CmdExitCode::error, "<NO TAGS FOUND>", noTags()},
        {reader::CmdExitCode::timeout, "<NO TAGS FOUND>", timedOut()},
        {reader::CmdExitCode::timeout, "", timedOut()},
        {reader::CmdExitCode::error, "", readerError("Command failed with: ")},
        {reader::CmdExitCode::error, "ANTENNA FAULT",
         readerError("Command failed with: ANTENNA FAULT")},
        // Only the exact text means that no tag answered.
        {reader::CmdExitCode::ok, "<NO TAGS FOUND> ", none()},
    };
    for (const auto& c : cases) {
        // The reader text tells the rows apart in a failure report. Several rows share the same
        // text, so the expected value is needed to identify those.
        SCOPED_TRACE(c.readerText.toStdString());
        EXPECT_EQ(failureOfCall([&] { reader::handleUhfExitCode(c.code, c.readerText); }),
                  c.expected);
    }
}

// A non-null prepared exception is thrown even when the exit code is ok. With a null pointer the
// code decides, and the text is only appended to an error: "<NO TAGS FOUND>" with ok passes here,
// although the UHF variant throws for it.
TEST(ExitCodeTest, HfVariantLetsAPreparedErrorWinOverEveryExitCode) {
    // make_exception_ptr stores the exception without throwing it, so one object can serve several
    // rows. Block 80 lies outside the range 0 to 27 that its text names.
    const auto range = std::make_exception_ptr(reader::ReaderRangeException(
        "<Illegal block for ISO15: 80 [0-27]>", reader::RangeError{80, 0, 27}));
    // The expected kind and text are spelled out by hand, so the test notices if the prepared
    // exception is replaced by another one or wrapped on its way out.
    const Failure rangeFailure{"ReaderRangeException", "<Illegal block for ISO15: 80 [0-27]>"};
    const struct {
        reader::CmdExitCode code;
        QString readerText;
        std::exception_ptr prepared;
        Failure expected;
    } cases[] = {
        {reader::CmdExitCode::ok, "", range, rangeFailure},
        {reader::CmdExitCode::timeout, "", range, rangeFailure},
        {reader::CmdExitCode::error, "x", range, rangeFailure},
        {reader::CmdExitCode::timeout, "", nullptr, timedOut()},
        {reader::CmdExitCode::ok, "<NO TAGS FOUND>", nullptr, none()},
        {reader::CmdExitCode::error, "", nullptr, readerError("Command failed with: ")},
        {reader::CmdExitCode::error, "<NO TAG>", nullptr,
         readerError("Command failed with: <NO TAG>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readerText.toStdString());
        EXPECT_EQ(
            failureOfCall([&] { reader::handleHfExitCode(c.code, c.readerText, c.prepared); }),
            c.expected);
    }
}

// The whole text has to match, not just a part of it. The row "12\n" matters because a pattern
// ending in $ would also match before a final newline, and the last row is a full-width zero,
// which Unicode counts as a digit although it is not an ASCII one.
TEST(ReaderTest, HexCheckAcceptsOnlyOneOrMoreHexDigits) {
    const struct {
        QString text;
        bool hex;
    } cases[] = {
        {"0123456789abcdefABCDEF", true},
        {"0", true},
        {"", false},
        {"12G4", false},
        {" 12", false},
        {"12\n", false},
        {"0x12", false},
        {"\u00e4", false},
        {"\uff10", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reader::Reader::isHex(c.text), c.hex) << c.text.toStdString();
    }
}

using ReaderBaseTest = UhfReaderTest;

// A reader runs one command at a time. The second operation is refused rather than queued, and the
// refusal must not disturb the first, which still gets its own reply.
TEST_F(ReaderBaseTest, SecondOperationWhileOneIsPendingFailsAndTheFirstCompletes) {
    // A QCoro task starts running when it is called, not when it is awaited, so this command is
    // already pending when the next line asks for another.
    auto first = reader->getSession();
    auto second = reader->getRfMode();
    // The second task is awaited before any reply is fed, so its failure can't depend on the first
    // command finishing.
    EXPECT_EQ(failureFrom(std::move(second)),
              readerError("Exception: Another command is already running!"));
    // The reply is fed by hand only now, which keeps the first command open during the refusal
    // above.
    feed(lines({"+SES: 2", "OK"}));
    EXPECT_EQ(valueOf(std::move(first)), "2");
    // Only the first command reached the transport; the refused one left no bytes behind.
    EXPECT_EQ(sent(), QStringList{"AT+SES?"});
}

TEST_F(ReaderBaseTest, RefusedWriteBecomesAReaderException) {
    transport->setWriteResult(false);
    EXPECT_EQ(failureFrom(reader->getSession()), readerError("Exception: Sending command failed!"));
    // The slot is free again for the next command.
    transport->setWriteResult(true);
    // If the refused write had left its command pending, this call would fail with "Another
    // command is already running!" instead of returning the session.
    on("AT+SES?", lines({"+SES: 1", "OK"}));
    EXPECT_EQ(valueOf(reader->getSession()), "1");
}

// Heartbeat lines are taken out before the pending command sees its lines, even when that command
// has registered a callback for the very same prefix.
TEST_F(ReaderBaseTest, HeartbeatNeverReachesThePendingCommand) {
    QStringList seen;
    on("AT+TEST", lines({"+HBT: 1", "+HBTX: 2", "OK"}));
    // The callback is keyed by "+HBT", so it would collect both scripted lines if they got
    // through. It holds seen by reference, which is fine because waitFor returns only when the
    // command is done.
    const reader::CmdExitCode code = QCoro::waitFor(reader->sendCommand(
        "AT+TEST", 1000, {{"+HBT", [&seen](const QString& line) { seen.append(line); }}}));
    EXPECT_EQ(code, reader::CmdExitCode::ok);
    // "+HBTX" starts with the heartbeat prefix too, so the heartbeat event takes it as well.
    EXPECT_TRUE(seen.isEmpty()) << seen.join('|').toStdString();
}

// A batch goes to the receivers connected at the moment it is published and is not replayed to
// later ones. Two rounds with one tag each make this visible.
TEST_F(ReaderBaseTest, InventoryBatchReachesOnlyReceiversConnectedWhenItIsPublished) {
    on("AT+INVS?", lines({"+INVS: 0,0,0,0", "OK"}));
    on("AT+CINV", lines({"OK"}));
    ASSERT_EQ(failureFrom(reader->startContinuousInventory()), none());

    // This spy has to exist before the first round is fed, and the late one must be created
    // between the two rounds; the counts below rest on that order.
    QSignalSpy early(reader.get(), &reader::Reader::batchReceived);
    // The tag line only collects; the round-finished line closes the batch and publishes it. So
    // E200 goes out in the first batch, with only the early spy listening.
    feed(lines({"+CINV: E200", "+CINV: <ROUND FINISHED, ANT=1>"}));
    QSignalSpy late(reader.get(), &reader::Reader::batchReceived);
    feed(lines({"+CINV: E201", "+CINV: <ROUND FINISHED, ANT=1>"}));

    // The early spy saw both rounds and the late one just the second. These are assertions because
    // the code below indexes into the recorded signals and the batch.
    ASSERT_EQ(early.count(), 2);
    ASSERT_EQ(late.count(), 1);
    // The first at(0) picks the emission and the second its first argument, which QSignalSpy keeps
    // as a QVariant.
    const auto lateBatch = late.at(0).at(0).value<reader::InventoryBatch>();
    ASSERT_EQ(lateBatch.size(), 1);
    // Together with the size of 1, this shows that E200 from the first round is not carried over
    // into the second batch.
    EXPECT_EQ(lateBatch[0]->tagKey(), "E201");
}

// ---- Readers of the ASCII family ----

template <typename R>
using Operation = std::function<QCoro::Task<void>(R&)>;

// Adapts a method without arguments to the common Operation type. The caller names R, and T is
// deduced from the method pointer, so methods with different results fit in one table.
template <typename R, typename T>
Operation<R> op(QCoro::Task<T> (R::*member)()) {
    // Awaiting drops the result but lets an exception through. The coroutine reads member from the
    // lambda object, not from its own frame, so the Operation must outlive the task; the tables
    // below do, as each task is finished inside the loop.
    return [member](R& r) -> QCoro::Task<void> { co_await (r.*member)(); };
}

// Each row's name doubles as the expected start of the exception text. That is why the loading row
// is called getOutputPower: loading fails at its first step and reports that method.
TEST(AsciiReaderTest, EveryUhfOperationFailsUnimplementedWithoutWriting) {
    using R = reader::UhfReader;
    // Methods with arguments need a lambda. Where the method yields a value, the lambda is a
    // coroutine that awaits and discards it, since the table type returns Task<void>; the others
    // hand their task straight on.
    const std::pair<const char*, Operation<R>> operations[] = {
        {"inventory", op<R>(&R::inventory)},
        {"startContinuousInventory", op<R>(&R::startContinuousInventory)},
        {"stopContinuousInventory", op<R>(&R::stopContinuousInventory)},
        {"getOutputPower", op<R>(&R::getOutputPower)},
        {"setOutputPower", [](R& r) { return r.setOutputPower({1}); }},
        {"getQ", op<R>(&R::getQ)},
        {"setQ", [](R& r) { return r.setQ(4, 0, 15); }},
        {"getRegion", [](R& r) -> QCoro::Task<void> { co_await r.getRegion(); }},
        {"setRegion", [](R& r) { return r.setRegion("ETSI"); }},
        {"getInvAntenna", op<R>(&R::getInvAntenna)},
        {"setInvAntenna", [](R& r) { return r.setInvAntenna(1); }},
        {"getMuxAntenna", op<R>(&R::getMuxAntenna)},
        {"setMuxAntenna", [](R& r) { return r.setMuxAntenna({1}); }},
        {"getInventorySettings", op<R>(&R::getInventorySettings)},
        {"setInventorySettings", [](R& r) { return r.setInventorySettings({}); }},
        {"read", [](R& r) -> QCoro::Task<void> { co_await r.read("EPC", 0, 4, "E2"); }},
        {"write", [](R& r) -> QCoro::Task<void> { co_await r.write("EPC", 0, "00", "E2"); }},
        {"lockMembank", [](R& r) { return r.lockMembank("EPC", "0", "E2"); }},
        {"unlockMembank", [](R& r) { return r.unlockMembank("EPC", "0", "E2"); }},
        {"lockMembankPermanently", [](R& r) { return r.lockMembankPermanently("EPC", "0", "E2"); }},
        {"killTag", [](R& r) { return r.killTag("0", "E2"); }},
        {"setPassword", [](R& r) { return r.setPassword("KILL", "0", "1", "E2"); }},
        {"playFeedback", [](R& r) { return r.playFeedback(1); }},
        // Loading starts with the output power, which this family does not offer.
        {"getOutputPower", op<R>(&R::loadDeviceSettings)},
    };
    // The reader keeps a pointer to the transport, so the transport is declared first and
    // destroyed last.
    FakeTransport transport;
    reader::UhfReaderAscii reader(&transport, std::make_unique<reader::UhfAsciiReaderSettings>(
                                                  QList<int>{0, 1}, QStringList{"ETSI"}));
    ASSERT_TRUE(QCoro::waitFor(reader.connect()));
    for (const auto& [name, run] : operations) {
        const Failure failure = failureFrom(run(reader));
        // The kind is checked apart from the text, so a different exception that happens to
        // mention the method doesn't pass. EXPECT lets the remaining rows run after a mismatch.
        EXPECT_EQ(failure.kind, "UnimplementedException") << name;
        EXPECT_TRUE(failure.message.startsWith(name)) << failure.message.toStdString();
    }
    // Checked once at the end, this covers connecting as well as every operation in the table.
    EXPECT_TRUE(transport.writes().isEmpty());
}

// Unlike the UHF reader of this family, the HF reader can load its settings without an error,
// because loading does not run into an unimplemented operation.
TEST(AsciiReaderTest, EveryHfOperationFailsUnimplementedWithoutWritingButLoadingSucceeds) {
    using R = reader::HfReader;
    // The arguments only have to compile. A key such as "A" is no complete key, yet the expected
    // failure is UnimplementedException, so the refusal has to come before any check of the
    // values.
    const std::pair<const char*, Operation<R>> operations[] = {
        {"inventory", op<R>(&R::inventory)},
        {"startContinuousInventory", op<R>(&R::startContinuousInventory)},
        {"stopContinuousInventory", op<R>(&R::stopContinuousInventory)},
        {"detectTagTypes", op<R>(&R::detectTagTypes)},
        {"setMode", [](R& r) { return r.setMode("ISO15"); }},
        {"setAfi", [](R& r) { return r.setAfi(1); }},
        {"setRadioInterface", [](R& r) { return r.setRadioInterface(10, "SINGLE"); }},
        {"playFeedback", [](R& r) { return r.playFeedback(1); }},
        {"selectTag",
         [](R& r) {
             return r.selectTag(rfid::HfTag{"E004", rfid::TagType::ISO15});
         }},
        {"deselectTag", op<R>(&R::deselectTag)},
        {"read", [](R& r) -> QCoro::Task<void> { co_await r.read(0); }},
        {"write", [](R& r) { return r.write(0, "00", std::nullopt); }},
        {"writeAfi", [](R& r) { return r.writeAfi(1, false); }},
        {"writeDsfid", [](R& r) { return r.writeDsfid(1, false); }},
        {"lockAfi", [](R& r) { return r.lockAfi(false); }},
        {"lockDsfid", [](R& r) { return r.lockDsfid(false); }},
        {"sendIso14Request", [](R& r) -> QCoro::Task<void> { co_await r.sendIso14Request("30"); }},
        {"readAlike", [](R& r) -> QCoro::Task<void> { co_await r.readAlike("20"); }},
        {"writeAlike", [](R& r) -> QCoro::Task<void> { co_await r.writeAlike("21"); }},
        {"authMfc", [](R& r) { return r.authMfc(4, "FFFFFFFFFFFF", rfid::MfcKeyType::A); }},
        {"readMfcBlockValue", [](R& r) -> QCoro::Task<void> { co_await r.readMfcBlockValue(4); }},
        {"writeMfcValueBlock", [](R& r) { return r.writeMfcValueBlock(4, 1, 0); }},
        {"incrementMfcBlockValue", [](R& r) { return r.incrementMfcBlockValue(4, 1); }},
        {"restoreMfcBlockValue", [](R& r) { return r.restoreMfcBlockValue(4); }},
        {"transferMfcBlockValue", [](R& r) { return r.transferMfcBlockValue(4); }},
        {"setMfcKeys", [](R& r) { return r.setMfcKeys(7, "A", "B"); }},
        {"setMfcKeysAndAccessBits",
         [](R& r) { return r.setMfcKeysAndAccessBits(7, "A", "B", {}); }},
        {"getMfcAccessBits", [](R& r) -> QCoro::Task<void> { co_await r.getMfcAccessBits(4); }},
        {"setNtagAuth", [](R& r) { return r.setNtagAuth("12345678", "ABCD"); }},
        {"authNtag", [](R& r) -> QCoro::Task<void> { co_await r.authNtag("12345678"); }},
        {"getNtagAccessConfiguration", op<R>(&R::getNtagAccessConfiguration)},
        {"setNtagAccessConfiguration", [](R& r) { return r.setNtagAccessConfiguration(4, 0, 0); }},
        {"getNtagMirrorConfiguration", op<R>(&R::getNtagMirrorConfiguration)},
        {"setNtagMirrorConfiguration",
         [](R& r) { return r.setNtagMirrorConfiguration(rfid::NtagMirrorMode::uid, 4, 0); }},
        {"getNtagCounterConfiguration", op<R>(&R::getNtagCounterConfiguration)},
        {"setNtagCounterConfiguration", [](R& r) { return r.setNtagCounterConfiguration(1, 0); }},
        {"getNtagModulationConfiguration", op<R>(&R::getNtagModulationConfiguration)},
        {"setNtagModulationConfiguration",
         [](R& r) { return r.setNtagModulationConfiguration(true); }},
        {"getNtagNfcCounter", op<R>(&R::getNtagNfcCounter)},
        {"getNtagConfigurationLock", op<R>(&R::getNtagConfigurationLock)},
        {"lockNtagConfigurationPermanently", op<R>(&R::lockNtagConfigurationPermanently)},
        {"setNtagBlockLock", [](R& r) { return r.setNtagBlockLock(1); }},
        {"lockNtagPagePermanently", [](R& r) { return r.lockNtagPagePermanently(4); }},
    };
    FakeTransport transport;
    reader::HfReaderAscii reader(&transport, std::make_unique<reader::HfAsciiReaderSettings>());
    ASSERT_TRUE(QCoro::waitFor(reader.connect()));
    for (const auto& [name, run] : operations) {
        const Failure failure = failureFrom(run(reader));
        EXPECT_EQ(failure.kind, "UnimplementedException") << name;
        EXPECT_TRUE(failure.message.startsWith(name)) << failure.message.toStdString();
    }
    // Loading is kept out of the table because it is expected to succeed. It runs before the last
    // check, so it too must not write anything.
    EXPECT_EQ(failureFrom(reader.loadDeviceSettings()), none());
    EXPECT_TRUE(transport.writes().isEmpty());
}

// This family announces heartbeats as "HBT", without the plus sign of the AT reader. As in the AT
// test, a callback on that prefix must stay silent.
TEST(AsciiReaderTest, UhfAsciiReaderTakesHeartbeatsWithoutPlusSign) {
    FakeTransport transport;
    reader::UhfReaderAscii reader(&transport, std::make_unique<reader::UhfAsciiReaderSettings>(
                                                  QList<int>{0}, QStringList{"ETSI"}));
    ASSERT_TRUE(QCoro::waitFor(reader.connect()));
    QStringList seen;
    // The queued connection delays the reply until the event loop runs again. A direct one would
    // inject the lines from within the write, before sendCommand has got as far as waiting for
    // them.
    QObject::connect(
        &transport, &FakeTransport::written, &transport,
        [&transport] {
            // Heartbeat and OK are injected together, so the reader has to drop the first line and
            // still let the second finish the command.
            transport.inject(lines({"HBT 1", "OK"}));
        },
        Qt::QueuedConnection);
    // The exit code ok proves that the OK line was seen, so an empty list below can't simply mean
    // that nothing arrived.
    EXPECT_EQ(QCoro::waitFor(reader.sendCommand(
                  "X", 1000, {{"HBT", [&seen](const QString& line) { seen.append(line); }}})),
              reader::CmdExitCode::ok);
    EXPECT_TRUE(seen.isEmpty());
}

// What the services may ask of any reader: each family answers what it offers, and everything
// else is refused as not offered before a byte is written.
TEST(ReaderOffersTest, EachFamilyOffersItsOwnAndRefusesTheRestWithoutWriting) {
    struct Ask {
        const char* name;
        // The reader offers this when it offers the feature, or else the inventory mode.
        std::optional<reader::ReaderFeature> feature;
        // Exactly one of feature and mode is set in each row. The loop reads mode without a check
        // when feature is empty, so a row with neither would be undefined behaviour.
        std::optional<reader::InventoryMode> mode;
        // Takes the base class, so each question goes through the interface that the readers share
        // and can be put to any of them.
        std::function<QCoro::Task<void>(reader::Reader&)> run;
        // What a reader that does not offer it says.
        const char* refusal;
    };
    // There is no row for feedback or the plain inventory, since the three readers offer both and
    // a refusal could never be seen. Tag types have two rows because detection and selection are
    // refused with different words.
    const Ask asks[] = {
        {"mux inventory", std::nullopt, reader::InventoryMode::mux,
         [](reader::Reader& r) -> QCoro::Task<void> {
             co_await r.takeInventory(reader::InventoryMode::mux);
         },
         "this inventory"},
        {"inventory report", std::nullopt, reader::InventoryMode::report,
         [](reader::Reader& r) -> QCoro::Task<void> {
             co_await r.takeInventory(reader::InventoryMode::report);
         },
         "this inventory"},
        {"inventory switches", reader::ReaderFeature::inventorySwitches, std::nullopt,
         [](reader::Reader& r) -> QCoro::Task<void> { co_await r.getInventorySettings(); },
         "inventory switches"},
        {"antenna choice", reader::ReaderFeature::antennaChoice, std::nullopt,
         [](reader::Reader& r) { return r.setInvAntenna(1); }, "an antenna choice"},
        {"outputs", reader::ReaderFeature::outputs, std::nullopt,
         [](reader::Reader& r) { return r.setOutputStates({true}); }, "outputs"},
        {"inputs", reader::ReaderFeature::inputs, std::nullopt,
         [](reader::Reader& r) -> QCoro::Task<void> { co_await r.getInputStates(); }, "inputs"},
        {"tag types", reader::ReaderFeature::tagTypes, std::nullopt,
         [](reader::Reader& r) -> QCoro::Task<void> { co_await r.detectTagTypes(); },
         "tag type detection"},
        {"tag selection", reader::ReaderFeature::tagTypes, std::nullopt,
         [](reader::Reader& r) { return r.deselectTag(); }, "tag selection"},
        {"reader mode", reader::ReaderFeature::readerMode, std::nullopt,
         [](reader::Reader& r) { return r.setMode("ISO15"); }, "reader modes"},
    };
    // Each reader gets its own link, so a stray write can be pinned on one reader. The links come
    // before the readers that point to them and so outlive them.
    FakeTransport uhfAtLink;
    FakeTransport uhfAsciiLink;
    FakeTransport hfAsciiLink;
    TestUhfReaderAt uhfAt(&uhfAtLink, std::make_unique<TestUhfSettings>());
    reader::UhfReaderAscii uhfAscii(&uhfAsciiLink, std::make_unique<reader::UhfAsciiReaderSettings>(
                                                       QList<int>{0, 1}, QStringList{"ETSI"}));
    reader::HfReaderAscii hfAscii(&hfAsciiLink, std::make_unique<reader::HfAsciiReaderSettings>());
    // The expected offers of each family. Reader and link are held as references, so the table
    // must not outlive the objects above.
    const struct {
        const char* name;
        reader::Reader& reader;
        FakeTransport& link;
        QList<reader::ReaderFeature> features;
        QList<reader::InventoryMode> modes;
    } readers[] = {
        {"UHF AT",
         uhfAt,
         uhfAtLink,
         {reader::ReaderFeature::inventorySwitches, reader::ReaderFeature::antennaChoice,
          reader::ReaderFeature::outputs, reader::ReaderFeature::inputs,
          reader::ReaderFeature::feedback},
         {reader::InventoryMode::plain, reader::InventoryMode::mux, reader::InventoryMode::report}},
        {"UHF ASCII",
         uhfAscii,
         uhfAsciiLink,
         {reader::ReaderFeature::inventorySwitches, reader::ReaderFeature::antennaChoice,
          reader::ReaderFeature::feedback},
         {reader::InventoryMode::plain}},
        {"HF ASCII",
         hfAscii,
         hfAsciiLink,
         {reader::ReaderFeature::tagTypes, reader::ReaderFeature::readerMode,
          reader::ReaderFeature::feedback},
         {reader::InventoryMode::plain}},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(QCoro::waitFor(r.reader.connect()));
        // Features missing from a reader's list are checked too and must be denied. The values are
        // listed by hand, so a new feature is only tested once it is added here.
        for (const reader::ReaderFeature feature :
             {reader::ReaderFeature::inventorySwitches, reader::ReaderFeature::antennaChoice,
              reader::ReaderFeature::outputs, reader::ReaderFeature::inputs,
              reader::ReaderFeature::feedback, reader::ReaderFeature::tagTypes,
              reader::ReaderFeature::readerMode}) {
            EXPECT_EQ(r.reader.offers(feature), r.features.contains(feature))
                << static_cast<int>(feature);
        }
        for (const reader::InventoryMode mode :
             {reader::InventoryMode::plain, reader::InventoryMode::mux,
              reader::InventoryMode::report}) {
            EXPECT_EQ(r.reader.offersInventory(mode), r.modes.contains(mode))
                << static_cast<int>(mode);
        }
        for (const Ask& ask : asks) {
            // For "mux inventory" on the UHF ASCII reader, feature is empty and modes holds only
            // plain, so offered is false and the refusal is expected.
            const bool offered =
                ask.feature ? r.features.contains(*ask.feature) : r.modes.contains(*ask.mode);
            // Only refusals are tested here. An offered operation could write to the link, which
            // would break the check at the end of the loop.
            if (offered) {
                continue;
            }
            // The refusal is a fixed start plus the row's own words, for example "The connected
            // reader does not offer outputs" for the HF ASCII reader.
            EXPECT_EQ(failureFrom(ask.run(r.reader)),
                      readerError(QStringLiteral("The connected reader does not offer ") +
                                  QString::fromLatin1(ask.refusal)))
                << ask.name;
        }
        // The report has no continuous form, on any reader.
        EXPECT_EQ(failureFrom(r.reader.startInventory(reader::InventoryMode::report)),
                  readerError("The connected reader does not offer this continuous inventory"));
        // Covers connecting, the offer queries and the refusals of this reader, so none of them
        // may send anything.
        EXPECT_TRUE(r.link.writes().isEmpty());
    }
}

}  // namespace
}  // namespace tagbench::test
