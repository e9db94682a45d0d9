// The "NDEF" and "Dump / Restore" screens with fake operations: what they hand the services,
// what they show, the questions before what cannot be undone and the files chosen in dialogs.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "rfid/ndef/ndef_records.h"
#include "rfid/ndef/ndef_wifi.h"
#include "ui/tag_operations/dump_restore_operation.h"
#include "ui/tag_operations/ndef_operation.h"
#include "ui/tag_operations/result_view.h"
#include "ui/tag_operations_test_support.h"

namespace tagbench {
namespace {

using Memory = services::HfTagMemory;
using test::Answer;
using test::click;

// The file dialog the screen opened, once shown; the path is chosen and accepted.
bool chooseFile(const QWidget& screen, const QString& path) {
    // Stays null until a visible dialog turns up, so the wait below can use it both as its
    // condition and as its result.
    QFileDialog* dialog = nullptr;
    const bool shown = test::eventually(
        [&] {
            // The search covers children at every depth, so it only finds a dialog whose parent
            // chain leads to the screen. Hidden dialogs, such as one left from an earlier choice
            // in the same test, are passed over.
            for (QFileDialog* candidate : screen.findChildren<QFileDialog*>()) {
                if (candidate->isVisible()) {
                    dialog = candidate;
                }
            }
            return dialog != nullptr;
        },
        5000);
    if (!shown) {
        return false;
    }
    dialog->selectFile(path);
    // QFileDialog declares accept() as protected, so it is called by name through the meta-object.
    // The path has to be selected first, because accepting closes the dialog with whatever is
    // selected then.
    QMetaObject::invokeMethod(dialog, "accept");
    return true;
}

// Runs the NDEF screen on three fake operations that count or record each call. Tests steer the
// reads through content and look at reads, locks and written afterwards.
class NdefScreenTest : public ::testing::Test {
protected:
    NdefScreenTest() {
        ui::NdefOperation::Operations ops;
        // The lambda looks at content when it is called, so a test can change what the next read
        // yields between two clicks.
        ops.readNdef = [this]() {
            ++reads;
            return test::ready(content);
        };
        // Records and secret are kept as a pair, so a test can check that the key travels beside
        // the message and for which kinds it is handed over.
        ops.writeNdef = [this](QList<rfid::NdefRecord> records, QByteArray secret) {
            written.append({records, secret});
            return test::ready(true);
        };
        ops.makeNdefReadOnly = [this]() {
            ++locks;
            return test::ready(true);
        };
        screen = std::make_unique<ui::NdefOperation>(ops);
        // Child widgets report isVisible() as false while their window is hidden, so the row
        // visibility checks depend on this call.
        screen->show();
    }

    // The index picks the record kind: 0 is URI, 1 text, 2 Wi-Fi and 3 vCard. The value is then
    // the URI, the text, the network name or the path of the card file.
    void fill(int kind, const QString& value) {
        screen->kindBox()->setCurrentIndex(kind);
        screen->valueField()->setText(value);
    }

    // Empty stands for a failed read, which is also the state each test starts in.
    std::optional<Memory::NdefContent> content;
    int reads = 0;
    int locks = 0;
    QList<std::pair<QList<rfid::NdefRecord>, QByteArray>> written;
    // Declared last, so it is destroyed first: the fakes held by the screen capture this and write
    // to the members above.
    std::unique_ptr<ui::NdefOperation> screen;
};

TEST_F(NdefScreenTest, WritesTheRecordOfEachKind) {
    QTemporaryDir folder;
    QFile card(folder.filePath("card.vcf"));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    card.write("BEGIN:VCARD\r\nFN:Ada\r\nEND:VCARD\r\n");
    // Closing flushes the text to disk before the screen opens the file by its path.
    card.close();
    rfid::WifiCredential wifi{QStringLiteral("Shop"), QStringLiteral("WPA"), "correct horse", {}};
    struct Case {
        int kind;
        QString value;
        rfid::NdefRecord record;
        QByteArray secret;
    };
    // Only the Wi-Fi case expects a secret, although the loop fills the key field for every kind.
    // A key typed earlier must therefore not leak into a URI, text or vCard write.
    const Case cases[] = {
        {0,
         QStringLiteral("https://www.example.org"),
         rfid::ndefUriRecord(QStringLiteral("https://www.example.org")),
         {}},
        {1, QStringLiteral("Grüße"), rfid::ndefTextRecord(QStringLiteral("Grüße"), "de"), {}},
        {2, QStringLiteral("Shop"), rfid::ndefWifiRecord(wifi), "correct horse"},
        {3, card.fileName(), rfid::ndefVcardRecord("BEGIN:VCARD\r\nFN:Ada\r\nEND:VCARD\r\n"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Without this, the wait for a non-empty list would pass at once on the previous kind's
        // write.
        written.clear();
        fill(c.kind, c.value);
        screen->languageField()->setText(QStringLiteral("de"));
        screen->authBox()->setCurrentText(QStringLiteral("WPA"));
        screen->keyField()->setText(QStringLiteral("correct horse"));
        click(screen->writeButton());
        ASSERT_TRUE(test::eventually([&] { return !written.isEmpty(); }));
        EXPECT_EQ(written[0].first, QList<rfid::NdefRecord>{c.record});
        EXPECT_EQ(written[0].second, c.secret);
        EXPECT_TRUE(screen->problem()->text().isEmpty());
    }
    // The key is never shown; language, key and file rows only with their kind.
    EXPECT_EQ(screen->keyField()->echoMode(), QLineEdit::Password);
    screen->kindBox()->setCurrentIndex(0);
    EXPECT_FALSE(screen->languageField()->isVisible());
    EXPECT_FALSE(screen->keyField()->isVisible());
    screen->kindBox()->setCurrentIndex(2);
    EXPECT_TRUE(screen->keyField()->isVisible());
    EXPECT_FALSE(screen->vcardButton()->isVisible());
}

TEST_F(NdefScreenTest, AMessageThatCannotBeBuiltIsExplainedAndNotSent) {
    // Each entry holds the kind, the value, the language and the exact message expected. The
    // language "e n" fails on its space, and the key "short" set in the loop has 5 characters
    // where at least 8 are needed.
    const std::tuple<int, QString, QString, QString> cases[] = {
        {1, "x", "e n", "The language code must be 1 to 63 letters, digits or dashes, not \"e n\""},
        {0, "", "en", "The URI must not be empty"},
        {2, "Shop", "en",
         "The Wi-Fi key must be 8 to 63 printable ASCII characters or 64 hex digits"},
        {3, "/nonexistent/card.vcf", "en",
         "Cannot read the vCard /nonexistent/card.vcf: No such file or directory"},
    };
    for (const auto& [kind, value, language, problem] : cases) {
        fill(kind, value);
        screen->languageField()->setText(language);
        screen->keyField()->setText(QStringLiteral("short"));
        click(screen->writeButton());
        EXPECT_EQ(screen->problem()->text(), problem);
    }
    // The list is not cleared between the cases, so this one check covers all of them.
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(NdefScreenTest, ShowsTheRecordsReadWithTheKeyMasked) {
    Memory::NdefContent found;
    found.hasMessage = true;
    found.records = {rfid::ndefUriRecord(QStringLiteral("tel:+491")),
                     rfid::ndefWifiRecord(
                         {QStringLiteral("Shop"), QStringLiteral("WPA2"), "correct horse", {}})};
    content = found;
    click(screen->readButton());
    ASSERT_TRUE(test::eventually([&] { return reads == 1; }));
    const QString shown = screen->records()->text();
    EXPECT_TRUE(shown.startsWith("uri\n  uri: tel:+491\nwifi\n  ssid: Shop"))
        << shown.toStdString();
    // A longer run of asterisks would pass here too; the next check is what shows that the key's
    // second word appears nowhere in the text.
    EXPECT_TRUE(shown.contains("key: *************")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("horse"));
    // A failed read leaves nothing (the service's notice explains it).
    content.reset();
    click(screen->readButton());
    // The counter runs on from the first read, so 2 proves that the second click reached the
    // operation.
    ASSERT_TRUE(test::eventually([&] { return reads == 2; }));
    EXPECT_TRUE(screen->records()->text().isEmpty());
}

TEST_F(NdefScreenTest, ReadOnlyOnlyAfterTheOperatorConfirms) {
    // Confirm comes last, so that both refusals are checked while the lock count must still be
    // zero.
    for (const Answer how : {Answer::cancel, Answer::escape, Answer::confirm}) {
        click(screen->readOnlyButton());
        QDialog* question = test::awaitQuestion(*screen);
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(test::questionMessage(*question).contains("irreversible"));
        test::answer(*question, how);
        // The old question has to be gone before the next click, or the next round could pick it
        // up instead of its own.
        ASSERT_TRUE(test::awaitQuestionClosed(*screen));
        // A refused question locks nothing; nothing reaches the tag either.
        if (how != Answer::confirm) {
            EXPECT_EQ(locks, 0);
        }
    }
    EXPECT_TRUE(test::eventually([&] { return locks == 1; }));
    EXPECT_TRUE(written.isEmpty());
}

// Runs the dump and restore screen on fakes with fixed outcomes. They keep the keys, image and
// options received, and the restore fake also asks back through the screen before it reports.
class DumpScreenTest : public ::testing::Test {
protected:
    DumpScreenTest() {
        ui::DumpRestoreOperation::Operations ops;
        ops.dump = [this](services::MfcKeyDictionary keys, Memory::Progress progress) {
            dumpKeys = keys.keys();
            // Reported once, halfway, and never completed, so the test can find exactly 32 of 64
            // in the progress bar afterwards.
            progress(32, 64);
            services::HfDump dump;
            dump.uid = QStringLiteral("5AAB6027");
            dump.layout = services::hfMemoryLayout(rfid::TagType::MFC_1k, 64, 16);
            // 64 blocks of 16 bytes make the 1024 bytes of this image.
            dump.memory = QByteArray(1024, '\x5A');
            dump.unreadable = {12, 13};
            return test::ready(std::optional<services::HfDump>(dump));
        };
        ops.restore = [this](QByteArray image, Memory::RestoreOptions options) {
            // Stored before the second question is asked, so a test can wait for the image and
            // then look for that question.
            restored = image;
            trailers = options.trailers;
            return restoreAsked(std::move(options));
        };
        ops.compare = [](QByteArray image, services::MfcKeyDictionary, Memory::Progress) {
            Memory::Comparison comparison;
            // Block 5 starts at byte 5 * 16 = 80. The dump side comes from the image passed in,
            // the tag side is all zeros, and listing the block as unreadable too produces the
            // suffix in the result text.
            comparison.differences = {{5, image.mid(80, 16), QByteArray(16, '\0')}};
            comparison.unreadable = {5};
            return test::ready(std::optional<Memory::Comparison>(comparison));
        };
        screen = std::make_unique<ui::DumpRestoreOperation>(ops);
        screen->show();
    }

    // The restore asks its second question and reports what the operator answered.
    QCoro::Task<std::optional<Memory::RestoreReport>> restoreAsked(Memory::RestoreOptions options) {
        // Suspends until the operator answers. The report below is the same for either answer, so
        // a refusal still ends in a result text.
        permanent = co_await options.confirmPermanent(QStringLiteral("Sector 4 freezes."));
        Memory::RestoreReport report;
        report.written = 47;
        report.failed = {9};
        co_return report;
    }

    QTemporaryDir folder;
    QList<QString> dumpKeys;
    QByteArray restored;
    bool trailers = false;
    // Empty means not yet answered, which lets a test tell a pending question from a refused one.
    std::optional<bool> permanent;
    std::unique_ptr<ui::DumpRestoreOperation> screen;
};

TEST_F(DumpScreenTest, DumpsToTheChosenFileWithProgressAndJson) {
    const QString path = folder.filePath("card.bin");
    screen->jsonBox()->setChecked(true);
    click(screen->dumpButton());
    ASSERT_TRUE(chooseFile(*screen, path));
    // The image is read below without a further wait, so this relies on the JSON file appearing
    // only after the image is complete.
    ASSERT_TRUE(test::eventually([&] { return QFile::exists(path + ".json"); }));
    QFile image(path);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    EXPECT_EQ(image.readAll(), QByteArray(1024, '\x5A'));
    EXPECT_EQ(screen->progress()->value(), 32);
    EXPECT_EQ(screen->progress()->maximum(), 64);
    EXPECT_EQ(screen->result()->text(),
              "Saved 64 blocks to " + path + "\nUnreadable blocks (zeros in the image): 12, 13");
    EXPECT_EQ(dumpKeys.first(), QStringLiteral("FFFFFFFFFFFF"));
}

TEST_F(DumpScreenTest, KeysFileAddsKeysAndABadOneIsRefused) {
    QFile keys(folder.filePath("keys.txt"));
    ASSERT_TRUE(keys.open(QIODevice::WriteOnly));
    keys.write("123456789abc\n");
    keys.close();
    click(screen->keysButton());
    ASSERT_TRUE(chooseFile(*screen, keys.fileName()));
    // The dump must not start before the key file has been taken over, or its keys would be
    // missing from the dictionary.
    ASSERT_TRUE(test::eventually([&] { return screen->keysFile()->text() == keys.fileName(); }));
    click(screen->dumpButton());
    ASSERT_TRUE(chooseFile(*screen, folder.filePath("x.bin")));
    ASSERT_TRUE(test::eventually([&] { return !dumpKeys.isEmpty(); }));
    // The file holds the key in lower case; the dictionary hands it on in upper case.
    EXPECT_TRUE(dumpKeys.contains(QStringLiteral("123456789ABC")));

    QFile bad(folder.filePath("bad.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("nope\n");
    bad.close();
    click(screen->keysButton());
    ASSERT_TRUE(chooseFile(*screen, bad.fileName()));
    // The result may still show the text of the dump above, so the wait looks for the start of the
    // new message.
    ASSERT_TRUE(test::eventually([&] { return screen->result()->text().startsWith("Key file"); }));
    EXPECT_EQ(screen->result()->text(),
              "Key file " + bad.fileName() + " line 1: not a key of 12 hex digits");
    // A refused file leaves the earlier choice in place.
    EXPECT_EQ(screen->keysFile()->text(), keys.fileName());
}

TEST_F(DumpScreenTest, RestoreAsksTwiceForWhatCannotBeUndone) {
    const QString path = folder.filePath("card.bin");
    QFile image(path);
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(1024, 'r'));
    image.close();
    // Declining the first question sends nothing.
    click(screen->restoreButton());
    ASSERT_TRUE(chooseFile(*screen, path));
    QDialog* first = test::awaitQuestion(*screen);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(test::questionMessage(*first),
              "You are about to overwrite the tag's memory with " + path + ".");
    test::answer(*first, Answer::cancel);
    // Waiting for the close keeps the second attempt from finding this question again.
    ASSERT_TRUE(test::awaitQuestionClosed(*screen));
    EXPECT_TRUE(restored.isEmpty());

    screen->trailersBox()->setChecked(true);
    click(screen->restoreButton());
    ASSERT_TRUE(chooseFile(*screen, path));
    first = test::awaitQuestion(*screen);
    ASSERT_NE(first, nullptr);
    test::answer(*first, Answer::confirm);
    ASSERT_TRUE(test::eventually([&] { return !restored.isEmpty(); }));
    EXPECT_TRUE(trailers);
    QDialog* second = test::awaitQuestion(*screen);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(test::questionMessage(*second), "Sector 4 freezes.\nThis action is irreversible!");
    test::answer(*second, Answer::escape);
    // The answer reaches the fake only when its coroutine resumes, so the value is awaited before
    // it is read.
    ASSERT_TRUE(test::eventually([&] { return permanent.has_value(); }));
    EXPECT_FALSE(*permanent);
    EXPECT_EQ(restored, QByteArray(1024, 'r'));
    ASSERT_TRUE(test::eventually([&] { return screen->result()->text().startsWith("Restored"); }));
    EXPECT_EQ(screen->result()->text(), "Restored 47 blocks\nFailed blocks: 9");
}

TEST_F(DumpScreenTest, CompareListsTheDifferingBlocks) {
    const QString path = folder.filePath("card.bin");
    QFile image(path);
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(1024, '\x11'));
    image.close();
    click(screen->compareButton());
    ASSERT_TRUE(chooseFile(*screen, path));
    ASSERT_TRUE(test::eventually([&] { return screen->result()->text().contains("differ"); }));
    // Every image byte is 0x11, so the 16 bytes of block 5 print as 32 ones, against 32 zeros for
    // the tag side.
    EXPECT_EQ(screen->result()->text(), "1 blocks differ (dump / tag):\n5: " + QString(32, '1') +
                                            " / " + QString(32, '0') + " (unreadable)");
    // A file too large to be a dump is refused before the tag is asked.
    QFile big(folder.filePath("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 70 * 1024 is 71680 bytes, above the limit of 65536.
    big.write(QByteArray(70 * 1024, '\0'));
    big.close();
    click(screen->compareButton());
    ASSERT_TRUE(chooseFile(*screen, big.fileName()));
    ASSERT_TRUE(test::eventually([&] { return screen->result()->text().startsWith("Cannot"); }));
    EXPECT_EQ(screen->result()->text(),
              "Cannot read the dump " + big.fileName() + ": larger than 65536 bytes");
}

}  // namespace
}  // namespace tagbench
