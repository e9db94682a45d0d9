// The raw request screens for ISO 15693 and ISO 14443 tags with recording request functions:
// validation of the command, what is sent, and the result shown while and after the reader
// answers.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "ui/config/validated_text_field.h"
#include "ui/tag_operations/iso14_request_operation.h"
#include "ui/tag_operations/iso15_request_operations.h"
#include "ui/tag_operations/result_view.h"

namespace tagbench {
namespace {

// Records each request and answers it once the test releases the answer.
class Reader : public QObject {
    Q_OBJECT
public:
    // The request is recorded before the first suspension, so a test can check it right after the
    // click. Both strings are values, so the coroutine frame keeps them while it waits; the reader
    // is only pointed to and must outlive the wait.
    static QCoro::Task<QString> request(Reader* reader, QString what, QString command) {
        reader->requests << what + QLatin1Char(' ') + command;
        // Suspends until the next answered signal and takes its text as the result. The screen
        // that asked stays in its waiting state until then.
        const QString answer = co_await qCoro(reader, &Reader::answered);
        co_return answer;
    }

    // The returned lambda is not a coroutine itself; it hands copies to request(). A waiting
    // request therefore does not depend on the lambda's captures, which may be gone with the
    // screen.
    std::function<QCoro::Task<QString>(QString)> function(const QString& what) {
        return [this, what](QString command) { return request(this, what, std::move(command)); };
    }

    // Reaches only requests that are already waiting: a text given before the click would be lost.
    void answer(const QString& text) { emit answered(text); }

    // Each entry is the function's name, a space and the command, such as "iso14 3000", so it also
    // shows which function was called.
    QStringList requests;

signals:
    void answered(QString text);
};

// The answer reaches the screen once the awaiting request resumes.
bool shows(const ui::ResultView* result, const QString& text) {
    // Runs the event loop while waiting and gives up after two seconds. It returns at once if the
    // text is already there, so check for a different text first.
    return QTest::qWaitFor([&] { return result->text() == text; }, 2000);
}

void type(ui::ValidatedTextField* field, const QString& text) {
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), text);
}

TEST(IsoRequestOperationsTest, Iso15RequestsSendTheirOwnFieldAndShowTheAnswer) {
    // Declared before the screen, so it is destroyed after it; the screen's functions point to it.
    Reader reader;
    tagbench::ui::Iso15RequestOperations screen({reader.function(QStringLiteral("readAlike")),
                                                 reader.function(QStringLiteral("writeAlike"))});
    screen.show();
    EXPECT_EQ(screen.tab(), "REQ");
    EXPECT_EQ(screen.readAlikeField()->lineEdit()->placeholderText(), "Enter command");
    EXPECT_EQ(screen.writeAlikeField()->lineEdit()->placeholderText(), "Enter command");
    EXPECT_EQ(screen.result()->text(), "");

    // The space, the dash and the G are dropped and the letter case is kept. The remaining five
    // digits are sent as they are, so an odd number of digits is accepted.
    type(screen.readAlikeField(), "20 0a-Gb");
    EXPECT_EQ(screen.readAlikeField()->text(), "200ab") << "only hex digits can be typed";
    // Both fields are filled with different commands before either button is pressed, so sending
    // the wrong field would show in the recorded request.
    type(screen.writeAlikeField(), "21FF");
    QTest::mouseClick(screen.readAlikeButton(), Qt::LeftButton);
    EXPECT_EQ(reader.requests, QStringList{"readAlike 200ab"});
    EXPECT_EQ(screen.result()->text(), "Requesting...");
    reader.answer(QStringLiteral("00A1B2"));
    EXPECT_TRUE(shows(screen.result(), "00A1B2"));

    QTest::mouseClick(screen.writeAlikeButton(), Qt::LeftButton);
    EXPECT_EQ(reader.requests.last(), "writeAlike 21FF");
    // Also proves that the result is not empty yet, without which waiting for the empty text below
    // would succeed at once.
    EXPECT_EQ(screen.result()->text(), "Requesting...");
    // A failed request answers the empty text; the service has told the operator why.
    reader.answer(QString());
    EXPECT_TRUE(shows(screen.result(), ""));
}

TEST(IsoRequestOperationsTest, AnEmptyCommandIsRefusedUnderItsOwnFieldOnly) {
    Reader reader;
    tagbench::ui::Iso15RequestOperations screen({reader.function(QStringLiteral("readAlike")),
                                                 reader.function(QStringLiteral("writeAlike"))});
    screen.show();
    // Filling the other field shows that the check looks only at the pressed button's own field:
    // "AB" must neither be sent in its place nor get the message.
    type(screen.writeAlikeField(), "AB");
    QTest::mouseClick(screen.readAlikeButton(), Qt::LeftButton);
    EXPECT_EQ(screen.readAlikeField()->errorText(), "Please enter a hex command");
    EXPECT_EQ(screen.writeAlikeField()->errorText(), "");
    EXPECT_TRUE(reader.requests.isEmpty());
    EXPECT_EQ(screen.result()->text(), "");

    tagbench::ui::Iso14RequestOperation iso14({reader.function(QStringLiteral("iso14"))});
    iso14.show();
    QTest::mouseClick(iso14.sendButton(), Qt::LeftButton);
    EXPECT_EQ(iso14.commandField()->errorText(), "Please enter a hex command");
    // The reader is shared with the first screen, so this covers both refusals.
    EXPECT_TRUE(reader.requests.isEmpty());
}

TEST(IsoRequestOperationsTest, Iso14RequestShowsRequestingUntilTheReaderAnswers) {
    Reader reader;
    tagbench::ui::Iso14RequestOperation screen({reader.function(QStringLiteral("iso14"))});
    screen.show();
    EXPECT_EQ(screen.tab(), "REQ");
    EXPECT_EQ(screen.commandField()->lineEdit()->placeholderText(), "Enter command");
    type(screen.commandField(), "3000");
    QTest::mouseClick(screen.sendButton(), Qt::LeftButton);
    EXPECT_EQ(reader.requests, QStringList{"iso14 3000"});
    EXPECT_EQ(screen.result()->text(), "Requesting...");
    // Long enough to show that the result line keeps the entire answer and does not shorten it.
    const QString longAnswer(200, QLatin1Char('A'));
    reader.answer(longAnswer);
    EXPECT_TRUE(shows(screen.result(), longAnswer));
    EXPECT_EQ(screen.commandField()->errorText(), "");
}

TEST(IsoRequestOperationsTest, SendIsDisabledWithoutItsRequestFunction) {
    Reader reader;
    // The empty second function disables only its own button; the read button stays usable.
    tagbench::ui::Iso15RequestOperations onlyRead(
        {reader.function(QStringLiteral("readAlike")), {}});
    EXPECT_TRUE(onlyRead.readAlikeButton()->isEnabled());
    EXPECT_FALSE(onlyRead.writeAlikeButton()->isEnabled());
    tagbench::ui::Iso14RequestOperation none({});
    EXPECT_FALSE(none.sendButton()->isEnabled());
}

TEST(IsoRequestOperationsTest, AnAnswerArrivingAfterTheScreenClosedIsDropped) {
    Reader reader;
    // Held by pointer so that the test can destroy the screen while its request is still waiting.
    auto screen = std::make_unique<tagbench::ui::Iso14RequestOperation>(
        tagbench::ui::Iso14RequestOperation::Operations{reader.function(QStringLiteral("iso14"))});
    type(screen->commandField(), "30");
    QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    // Makes sure the request is waiting before the screen goes; otherwise the late answer would
    // reach nobody and the test would prove nothing.
    ASSERT_EQ(reader.requests.size(), 1);
    // The pending request outlives the screen; its answer must not reach the deleted result
    // line (the sanitizer build reports such a use).
    screen.reset();
    // The reader is still alive, so the signal resumes the waiting request although its screen is
    // gone.
    reader.answer(QStringLiteral("late"));
    // Lets pending events run, so that work queued by the late answer happens inside this test.
    QTest::qWait(0);
    EXPECT_EQ(reader.requests.size(), 1);
}

}  // namespace
}  // namespace tagbench

#include "iso_request_operations_test.moc"
