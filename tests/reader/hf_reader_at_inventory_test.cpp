// Inventories of the HF AT reader (single with tag-type detection, continuous rounds) and the
// mode, AFI and radio interface it keeps in its settings.

#include <gtest/gtest.h>
#include <QDateTime>

#include "rfid/enum_table.h"
#include "support/hf_reader_fixture.h"

namespace tagbench {
namespace {

using test::HfReaderFixture;
using test::LogCapture;
using test::outcomeText;

// "UID:TYPE" per row, in order.
QStringList describe(const QList<rfid::HfTag>& tags) {
    QStringList texts;
    for (const rfid::HfTag& tag : tags) {
        texts << tag.uid + u':' + rfid::enumName(tag.tagType);
    }
    return texts;
}

// Rows come as pointers to a base type and the downcast is unchecked, so a batch passed here may
// hold nothing but HfInventoryResult rows; another row type would be undefined behaviour.
QStringList describe(const reader::InventoryBatch& batch) {
    QList<rfid::HfTag> tags;
    for (const auto& row : batch) {
        tags << static_cast<const rfid::HfInventoryResult&>(*row).tag;
    }
    return describe(tags);
}

// Copies the row pointers into a batch in the same order, so that the downcast stays in one
// overload.
QStringList describe(const reader::HfInventoryResults& rows) {
    return describe(reader::InventoryBatch(rows.begin(), rows.end()));
}

// Matches at the start of a line only and keeps the order of the log. The lines come from a static
// call, so a test that uses this keeps a LogCapture alive, either as a member of its fixture or as
// a local.
QStringList warningsAbout(const QString& start) {
    QStringList found;
    for (const QString& line : LogCapture::lines()) {
        if (line.startsWith(start)) {
            found << line;
        }
    }
    return found;
}

class HfInventoryTest : public HfReaderFixture {
protected:
    // Runs one inventory to its end, leaving its outcome text in the member and returning the
    // rows. A failed inventory and one without tags both return no rows, so a test has to look at
    // outcome to tell them apart: "done" against "!" and the message.
    reader::HfInventoryResults runInventory() {
        reader::HfInventoryResults rows;
        outcome = outcomeText(reader.inventory(), [&rows](const reader::HfInventoryResults& found) {
            rows = found;
            return QStringLiteral("done");
        });
        return rows;
    }

    QString outcome;
    LogCapture log;
};

TEST_F(HfInventoryTest, DetectsTypesFirstAndTypesEveryTagFound) {
    // Answers are queued before the call and used up in order, this one by AT+DTT and the next by
    // AT+INV. NTAG_213X is no exact type name and falls back to its family NTAG, XYZ fits nothing,
    // and the third field of E003 is ignored.
    answer("+DTT: E001,NTAG_213X\r+DTT: E002,XYZ\r+DTT: E003,MFC_1k,7\rOK\r");
    // The rows follow the order of this answer, not that of the detection, and the line with an
    // empty UID gives no row.
    answer("+INV: E003\r+INV: E002\r+INV: \r+INV: E001\r+INV: E004\rOK\r");
    const QDateTime before = QDateTime::currentDateTime();
    const reader::HfInventoryResults rows = runInventory();
    const QDateTime after = QDateTime::currentDateTime();

    ASSERT_EQ(outcome, "done");
    EXPECT_EQ(sent(), (QStringList{"AT+DTT", "AT+INV"}));
    // A tag the detection did not list is unknown.
    EXPECT_EQ(describe(rows),
              (QStringList{"E003:MFC_1k", "E002:unknown", "E001:NTAG", "E004:unknown"}));
    for (const auto& row : rows) {
        EXPECT_EQ(row->count, 1);
        EXPECT_GE(row->timestamp, before);
        EXPECT_LE(row->timestamp, after);
    }
    // E004 is missing here: the inventory looks types up but does not add the tags it finds to the
    // map.
    const QHash<QString, rfid::TagType> expectedTypes{{"E001", rfid::TagType::NTAG},
                                                      {"E002", rfid::TagType::unknown},
                                                      {"E003", rfid::TagType::MFC_1k}};
    EXPECT_EQ(reader.settings().tagTypes, expectedTypes);
    EXPECT_EQ(warningsAbout("Could not detect"),
              QStringList{"Could not detect tag type of tag E002: XYZ"});
}

TEST_F(HfInventoryTest, FailedDetectionFailsTheInventoryBeforeItStarts) {
    // One answer is enough, because a detection that ends with ERROR stops the inventory before
    // AT+INV is written. The bracketed line becomes the text of the failure.
    answer("+DTT: <BUSY>\rERROR\r");
    EXPECT_TRUE(runInventory().isEmpty());
    EXPECT_EQ(outcome, "!Command failed with: <BUSY>");
    EXPECT_EQ(sent(), QStringList{"AT+DTT"});
}

TEST_F(HfInventoryTest, ReaderLineEndsWithOkAsNoTagsAndWithErrorAsFailure) {
    // A detection that ends with OK and lists nothing counts as a success without types, so the
    // inventory goes on to AT+INV.
    answer("OK\r");
    answer("+INV: <NO TAGS FOUND>\rOK\r");
    EXPECT_TRUE(runInventory().isEmpty());
    EXPECT_EQ(outcome, "done");

    answer("OK\r");
    // The line is the same as above; the final word alone decides whether it means no tags or a
    // failure that carries the line as its message.
    answer("+INV: <NO TAGS FOUND>\rERROR\r");
    EXPECT_TRUE(runInventory().isEmpty());
    EXPECT_EQ(outcome, "!Command failed with: <NO TAGS FOUND>");
}

TEST_F(HfInventoryTest, UidsThatAreNotHexadecimalAreSkippedAndCountedOncePerAnswer) {
    // Of these four lines two are skipped: "E0 02" for its blank and "=1+1" for characters that
    // are no hexadecimal digits. In the next answer E00G and @SUM(1) go the same way, while e004
    // passes, since lower case digits are accepted and kept as sent.
    answer("+DTT: E001,NTAG_213\r+DTT: E0 02,ISO15\r+DTT: =1+1,MFC\r+DTT: E003,ISO15\rOK\r");
    answer("+INV: E001\r+INV: E00G\r+INV: @SUM(1)\r+INV: E003\r+INV: e004\rOK\r");
    const reader::HfInventoryResults rows = runInventory();
    ASSERT_EQ(outcome, "done");
    EXPECT_EQ(describe(rows), (QStringList{"E001:NTAG_213", "E003:ISO15", "e004:unknown"}));
    const QHash<QString, rfid::TagType> expectedTypes{{"E001", rfid::TagType::NTAG_213},
                                                      {"E003", rfid::TagType::ISO15}};
    EXPECT_EQ(reader.settings().tagTypes, expectedTypes);
    // Each answer gives one warning with the number of skipped lines and the reason for the first.
    // The rejected text itself is not in the message.
    EXPECT_EQ(warningsAbout("Skipped"),
              (QStringList{"Skipped 2 line(s) of the answer to AT+DTT (first: UID not hexadecimal)",
                           "Skipped 2 line(s) of the answer to AT+INV (first: UID not "
                           "hexadecimal)"}));
}

// A type word as the reader sends it, the type it must become, and whether the detection has to
// log a warning about it.
struct TypeWordCase {
    const char* word;
    rfid::TagType expected;
    bool warned;
};

class HfTypeWordTest : public HfInventoryTest,
                       public ::testing::WithParamInterface<TypeWordCase> {};

TEST_P(HfTypeWordTest, ReadsTheReadersTypeWord) {
    const TypeWordCase& c = GetParam();
    answer(QByteArray("+DTT: E0040150A1B2C3D4,") + c.word + "\rOK\r");
    const QHash<QString, rfid::TagType> types = QCoro::waitFor(reader.detectTagTypes());
    // A UID missing from the map would read as ISO15 here. An expected unknown therefore also
    // proves that the tag was stored with the type unknown instead of being left out.
    EXPECT_EQ(types.value("E0040150A1B2C3D4", rfid::TagType::ISO15), c.expected);
    EXPECT_EQ(warningsAbout("Could not detect").size(), c.warned ? 1 : 0);
}

// An exact name is taken first, then the family the word begins with: MFC_4k becomes MFC and
// ISO15693 becomes ISO15, both without a warning. Case counts, so ntag_213 is unknown, and so is
// an empty word.
INSTANTIATE_TEST_SUITE_P(Words, HfTypeWordTest,
                         ::testing::Values(TypeWordCase{"NTAG_213", rfid::TagType::NTAG_213, false},
                                           TypeWordCase{"NTAG_213X", rfid::TagType::NTAG, false},
                                           TypeWordCase{"MFC_4k", rfid::TagType::MFC, false},
                                           TypeWordCase{"ISO15693", rfid::TagType::ISO15, false},
                                           TypeWordCase{"XYZ", rfid::TagType::unknown, true},
                                           TypeWordCase{"", rfid::TagType::unknown, true},
                                           TypeWordCase{"ntag_213", rfid::TagType::unknown, true}),
                         [](const auto& info) {
                             // A test name may not be empty, so the case with the empty word needs
                             // a name of its own.
                             return info.param.word[0] ? std::string(info.param.word)
                                                       : std::string("empty");
                         });

TEST_F(HfInventoryTest, DetectionReplacesTheKnownTypesAndSkipsLinesWithoutType) {
    // OLD must be gone afterwards: a detection replaces the whole map and does not merge into it.
    reader.settings().tagTypes = {{"OLD", rfid::TagType::ISO15}};
    // The later line for a UID wins; a line with one field is only the reader's explanation.
    answer("+DTT: E001,ISO15\r+DTT: E001,MF_UL_EV1\r+DTT: E002\rOK\r");
    const QHash<QString, rfid::TagType> types = QCoro::waitFor(reader.detectTagTypes());
    const QHash<QString, rfid::TagType> expected{{"E001", rfid::TagType::MF_UL_EV1}};
    EXPECT_EQ(types, expected);
    EXPECT_EQ(reader.settings().tagTypes, expected);

    // With ERROR at the end, the line with a single field is no longer just skipped but becomes
    // the message of the failure.
    answer("+DTT: E002\rERROR\r");
    EXPECT_EQ(outcomeText(reader.detectTagTypes(), [](const auto&) { return QString(); }),
              "!Command failed with: E002");
}

// Collects the batches that continuous rounds publish, in the order in which the signal is
// emitted.
class HfContinuousTest : public HfReaderFixture {
protected:
    void SetUp() override {
        // The override hides the base version, so the fixture's own preparation has to be called
        // by hand.
        HfReaderFixture::SetUp();
        // The reader is both sender and context, so within its thread the lambda runs directly
        // during the emit. That lets the tests look at batches right after inject, without running
        // the event loop.
        QObject::connect(&reader, &reader::Reader::batchReceived, &reader,
                         [this](const reader::InventoryBatch& batch) { batches.append(batch); });
    }

    // Queues the answer first, since the start waits for it. A failed ASSERT leaves only this
    // helper; the calling test carries on.
    void startRun() {
        answer("OK\r");
        ASSERT_EQ(outcomeText(reader.startContinuousInventory()), "done");
    }

    QList<reader::InventoryBatch> batches;
};

TEST_F(HfContinuousTest, PublishesOneBatchPerRoundWithTheKnownTypes) {
    // The continuous inventory sends no detection of its own, as the single AT+CINV checked at the
    // end shows, so its types come from what the settings already hold.
    reader.settings().tagTypes = {{"E001", rfid::TagType::NTAG_213}};
    answer("OK\r");
    ASSERT_EQ(outcomeText(reader.startContinuousInventory()), "done");
    const QDateTime before = QDateTime::currentDateTime();
    // Only the ROUND FINISHED line closes a round. The ANT line in the middle is neither a tag nor
    // an end, so E001 and E002 stay in one batch.
    transport.inject("+CINV: E001\r+CINV: <ANT 1>\r+CINV: E002\r+CINV: <ROUND FINISHED>\r");
    // A round without tags is published too.
    transport.inject("+CINV: <ROUND FINISHED>\r");

    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(describe(batches[0]), (QStringList{"E001:NTAG_213", "E002:unknown"}));
    for (const auto& row : batches[0]) {
        EXPECT_EQ(row->count, 1);
        EXPECT_GE(row->timestamp, before);
    }
    EXPECT_TRUE(batches[1].isEmpty());
    EXPECT_EQ(sent(), QStringList{"AT+CINV"});
}

// The tags of the round the reader left unfinished reach the listeners when the stop has been
// answered; lines after it are nobody's, and the next run begins empty.
TEST_F(HfContinuousTest, StoppingHandsOnTheUnfinishedRoundAndTheNextRunBeginsEmpty) {
    startRun();
    transport.inject("+CINV: E003\r");
    // E004 arrives inside the answer to the stop and still joins E003 in the unfinished round.
    answer("+CINV: E004\rOK\r");
    // Taken after E003 has come in. The check below thus holds only if rows get their time when
    // the batch is handed on, not when their line arrives.
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_EQ(outcomeText(reader.stopContinuousInventory()), "done");
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(describe(batches[0]), (QStringList{"E003:unknown", "E004:unknown"}));
    EXPECT_GE(batches[0].first()->timestamp, before);
    transport.inject("+CINV: E005\r+CINV: <ROUND FINISHED>\r");
    EXPECT_EQ(batches.size(), 1);
    // A stop with nothing collected hands on nothing.
    answer("OK\r");
    // The stop is sent even though no run is active, which accounts for the second AT+BINV in the
    // list at the end.
    ASSERT_EQ(outcomeText(reader.stopContinuousInventory()), "done");
    EXPECT_EQ(batches.size(), 1);

    // A refused stop keeps the run and its tags; a start begins empty all the same.
    startRun();
    transport.inject("+CINV: E006\r");
    answer("ERROR\r");
    // The message ends after the colon because ERROR came without a line that explains it.
    EXPECT_EQ(outcomeText(reader.stopContinuousInventory()), "!Command failed with: ");
    transport.inject("+CINV: E007\r");
    // Starting again without a successful stop discards E006 and E007, so the next batch holds
    // E008 alone.
    startRun();
    transport.inject("+CINV: E008\r+CINV: <ROUND FINISHED>\r");
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(describe(batches[1]), QStringList{"E008:unknown"});
    // So does one that failed, and it leaves nothing running.
    transport.inject("+CINV: E009\r");
    // E009 belonged to the run before, E010 came during the failed start and E011 after it. None
    // of them is published, so the count stays at 2.
    answer("+CINV: E010\rERROR\r");
    EXPECT_EQ(outcomeText(reader.startContinuousInventory()), "!Command failed with: ");
    transport.inject("+CINV: E011\r+CINV: <ROUND FINISHED>\r");
    EXPECT_EQ(batches.size(), 2);
    EXPECT_EQ(sent(), (QStringList{"AT+CINV", "AT+BINV", "AT+BINV", "AT+CINV", "AT+BINV", "AT+CINV",
                                   "AT+CINV"}));
}

TEST_F(HfContinuousTest, LinesOutsideARunAreIgnored) {
    transport.inject("+CINV: E001\r+CINV: <ROUND FINISHED>\r");
    EXPECT_TRUE(batches.isEmpty());
}

TEST_F(HfContinuousTest, ARoundAtTheCapIsHandedOnAsItStandsWithOneWarningPerRun) {
    // With a cap of 2 the five tags below come out as 2, 2 and 1: the first two batches go out as
    // soon as they are full, and the last one when the round ends.
    reader.setMaxRoundRows(2);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        batches.clear();
        // A new capture for each pass keeps the warnings of the two runs apart. The cap is reached
        // twice in a run but logged once, and the second start makes the warning possible again.
        LogCapture log;
        startRun();
        transport.inject(
            "+CINV: E1\r+CINV: E2\r+CINV: E3\r+CINV: E4\r+CINV: E5\r"
            "+CINV: <ROUND FINISHED>\r");
        ASSERT_EQ(batches.size(), 3);
        EXPECT_EQ(describe(batches[0]), (QStringList{"E1:unknown", "E2:unknown"}));
        EXPECT_EQ(describe(batches[1]), (QStringList{"E3:unknown", "E4:unknown"}));
        EXPECT_EQ(describe(batches[2]), QStringList{"E5:unknown"});
        EXPECT_EQ(warningsAbout(QStringLiteral("A continuous round reached 2 rows")).size(), 1);
    }
}

TEST_F(HfContinuousTest, LinesWithoutATagAreDropped) {
    startRun();
    // The UID is what follows the last ": ", so "a: b: E005" gives E005. The bare prefix, the
    // empty text and the ANT line add no row.
    transport.inject(
        "+CINV\r+CINV: \r+CINV: <ANT 2>\r+CINV: a: b: E005\r+CINV: <ROUND FINISHED>\r");
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(describe(batches[0]), QStringList{"E005:unknown"});
}

TEST_F(HfContinuousTest, UidsThatAreNotHexadecimalAreSkippedAndCountedOncePerRound) {
    LogCapture log;
    startRun();
    // In the first round E00G and "12 34" are counted as skipped, which makes 2. The line ending
    // in brackets is taken for a reader's remark and not counted, and the second round has nothing
    // to warn about.
    transport.inject(
        "+CINV: E00G\r+CINV: E001\r+CINV: x: <\x01>\r+CINV: 12 34\r"
        "+CINV: <ROUND FINISHED>\r+CINV: E002\r+CINV: <ROUND FINISHED>\r");
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(describe(batches[0]), QStringList{"E001:unknown"});
    EXPECT_EQ(describe(batches[1]), QStringList{"E002:unknown"});
    EXPECT_EQ(warningsAbout("Skipped"),
              QStringList{"Skipped 2 line(s) of the inventory round (first: UID not hexadecimal)"});
}

// Round lines arrive while commands run; they never reach the command's answer.
TEST_F(HfContinuousTest, RoundLinesDuringACommandStayOutOfItsAnswer) {
    startRun();
    // The round is published while the counter query is still waiting, and the +HBT line is kept
    // out as well, so the query sees just the 3.
    answer("+CINV: E006\r+HBT: 1\r+NCNT: 3\r+CINV: <ROUND FINISHED>\rOK\r");
    EXPECT_EQ(outcomeText(reader.getNtagNfcCounter(), [](int n) { return QString::number(n); }),
              "3");
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(describe(batches[0]), QStringList{"E006:unknown"});
}

class HfModeTest : public HfReaderFixture {
protected:
    // Gives an absent mode a text of its own, so that it differs from a failure, which begins with
    // "!".
    QString runGetMode() {
        return outcomeText(reader.getMode(), [](const std::optional<QString>& mode) {
            return mode.value_or(QStringLiteral("(absent)"));
        });
    }

    // Each value differs from the default checked below, so a reset that did not happen would
    // show.
    void presetIso15Values() {
        reader.settings().afi = 5;
        reader.settings().radioModulation = 10;
        reader.settings().radioSubcarrier = QStringLiteral("DOUBLE");
    }

    void expectIso15Defaults() {
        EXPECT_EQ(reader.settings().afi, 0);
        EXPECT_EQ(reader.settings().radioModulation, 100);
        EXPECT_EQ(reader.settings().radioSubcarrier, QStringLiteral("SINGLE"));
    }

    LogCapture log;
};

TEST_F(HfModeTest, Iso15ModeAlsoReadsAfiAndRadioInterface) {
    // The answers are queued in the order the reader asks: mode, AFI, radio interface.
    answer("+MOD: ISO15\rOK\r");
    answer("+AFI: 16\rOK\r");
    answer("+CRI: DOUBLE,10\rOK\r");
    EXPECT_EQ(runGetMode(), "ISO15");
    EXPECT_EQ(sent(), (QStringList{"AT+MOD?", "AT+AFI?", "AT+CRI?"}));
    EXPECT_EQ(reader.settings().mode, QStringLiteral("ISO15"));
    EXPECT_EQ(reader.settings().afi, 16);
    EXPECT_EQ(reader.settings().radioModulation, 10);
    EXPECT_EQ(reader.settings().radioSubcarrier, QStringLiteral("DOUBLE"));
}

TEST_F(HfModeTest, FailedAfiAndRadioQueriesFallBackToDefaults) {
    presetIso15Values();
    answer("+MOD: ISO15\rOK\r");
    // The AFI query fails through ERROR, the radio query through a bracketed line in spite of OK.
    // Both failures are logged and replaced by defaults, so the mode is still returned.
    answer("+AFI: <NOT SUPPORTED>\rERROR\r");
    answer("+CRI: <NOT SUPPORTED>\rOK\r");
    EXPECT_EQ(runGetMode(), "ISO15");
    expectIso15Defaults();
    EXPECT_EQ(warningsAbout("Failed to get afi").size(), 1);
    EXPECT_EQ(warningsAbout("Failed to get radio interface").size(), 1);
}

TEST_F(HfModeTest, OtherModesResetAfiAndRadioWithoutAsking) {
    presetIso15Values();
    // One answer is queued because a mode other than ISO15 sends no further query; the old values
    // are overwritten locally.
    answer("+MOD: ISO14A\rOK\r");
    EXPECT_EQ(runGetMode(), "ISO14A");
    EXPECT_EQ(sent(), QStringList{"AT+MOD?"});
    expectIso15Defaults();
}

TEST_F(HfModeTest, ReaderLineInsteadOfModeKeepsTheModeUnknown) {
    presetIso15Values();
    // Ending with OK, a bracketed line is no failure but an absent mode, and the ISO15 values
    // still go back to their defaults.
    answer("+MOD: <BUSY>\rOK\r");
    EXPECT_EQ(runGetMode(), "(absent)");
    EXPECT_FALSE(reader.settings().mode.has_value());
    expectIso15Defaults();
}

TEST_F(HfModeTest, LoadingSettingsSurvivesAFailedModeQuery) {
    // With ERROR the mode query itself fails. The load logs that and completes, leaving the
    // settings inactive.
    answer("+MOD: <BUSY>\rERROR\r");
    EXPECT_EQ(outcomeText(reader.loadDeviceSettings()), "done");
    EXPECT_EQ(warningsAbout("Failed to get mode").size(), 1);
    EXPECT_FALSE(reader.settings().isActive());

    // Loading again after the failure asks everything anew, and the settings become active once
    // the mode has been read.
    answer("+MOD: ISO15\rOK\r");
    answer("+AFI: 3\rOK\r");
    answer("+CRI: SINGLE,100\rOK\r");
    EXPECT_EQ(outcomeText(reader.loadDeviceSettings()), "done");
    EXPECT_TRUE(reader.settings().isActive());
    EXPECT_EQ(reader.settings().afi, 3);
    EXPECT_EQ(sent(), (QStringList{"AT+MOD?", "AT+MOD?", "AT+AFI?", "AT+CRI?"}));
}

}  // namespace
}  // namespace tagbench
