// Posting EPCIS documents to a capture endpoint on loopback: accepted, refused with a problem
// description, failed then accepted, no answer, an answer too large, and the bounded queue.

#include <gtest/gtest.h>

#include "epcis_capture.h"
#include "support/capture_server.h"
#include "support/eventually.h"
#include "support/qstring_printer.h"

namespace tagbench::cli {
namespace {

using namespace std::chrono_literals;
using test::CaptureServer;

struct Line {
    LogLevel level;
    QString text;
};

// A capture client with short pauses, and every line it reports.
struct CaptureFixture {
    // The default answerLimit of 5 s leaves slow machines room, so a test that wants a time-out
    // has to pass a smaller one.
    explicit CaptureFixture(const CaptureServer& server, QByteArray auth = {},
                            std::size_t queueLimit = 256,
                            std::chrono::milliseconds answerLimit = 5000ms)
        : capture(EpcisCapture::Options{QUrl(server.url()), std::move(auth), queueLimit,
                                        answerLimit, 1ms, 5ms}) {
        // The lambda holds this, so the fixture has to stay where it was built; as capture is a
        // QObject, it can't be copied or moved anyway.
        QObject::connect(&capture, &EpcisCapture::reported,
                         [this](LogLevel level, const QString& text) {
                             lines.push_back(Line{level, text});
                         });
    }

    // Waits for at least count lines, so more may have come by the time it returns. A true result
    // makes the first count entries of lines good to read by index.
    bool reports(std::size_t count) {
        return test::eventually([&] { return lines.size() >= count; });
    }

    EpcisCapture capture;
    std::vector<Line> lines;
};

TEST(EpcisCaptureTest, AnAcceptedDocumentIsPostedAsJsonLdWithItsCredentials) {
    CaptureServer server;
    server.script({CaptureServer::answer(202, "Accepted", {}, {}, "Location: /capture/17\r\n")});
    CaptureFixture fixture(server, "dock:s3cret");
    fixture.capture.send(R"({"type":"EPCISDocument"})");
    ASSERT_TRUE(fixture.reports(1));
    ASSERT_EQ(server.requests().size(), 1);
    const test::CaptureRequest& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/capture");
    EXPECT_EQ(request.headers.value("content-type"), "application/ld+json");
    EXPECT_EQ(request.headers.value("authorization"),
              "Basic " + QByteArray("dock:s3cret").toBase64());
    EXPECT_EQ(request.body, R"({"type":"EPCISDocument"})");
    EXPECT_EQ(fixture.lines[0].level, LogLevel::info);
    EXPECT_EQ(fixture.lines[0].text,
              "EPCIS capture at 127.0.0.1 accepted a document (202 "
              "Accepted), capture job /capture/17");
    EXPECT_FALSE(fixture.lines[0].text.contains("s3cret"));
    EXPECT_EQ(fixture.capture.accepted(), 1u);
    // A document counts as queued until its answer is in, so zero means that nothing is left to
    // send or to wait for.
    EXPECT_EQ(fixture.capture.queued(), 0);
}

TEST(EpcisCaptureTest, ARefusedDocumentIsReportedWithTheProblemAndNotSentAgain) {
    CaptureServer server;
    // Only the first request has a scripted answer; the server accepts the one after it, as the
    // counts at the end show.
    server.script({CaptureServer::answer(
        400, "Bad Request", "application/problem+json",
        R"({"type":"epcisException:ValidationException","title":"Invalid document",)"
        R"("status":400,"detail":"eventTime is missing"})")});
    CaptureFixture fixture(server);
    fixture.capture.send("first");
    fixture.capture.send("second");
    ASSERT_TRUE(fixture.reports(2));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].body, "second");
    EXPECT_EQ(fixture.lines[0].level, LogLevel::error);
    EXPECT_EQ(fixture.lines[0].text,
              "EPCIS capture at 127.0.0.1 refused a document (400 Bad "
              "Request): Invalid document: eventTime is missing");
    EXPECT_EQ(fixture.capture.refused(), 1u);
    EXPECT_EQ(fixture.capture.accepted(), 1u);
    EXPECT_EQ(fixture.capture.retries(), 0u);
}

// One first answer that must lead to another attempt. The name becomes the end of the test's name,
// so it has to be unique and free of spaces and punctuation; line is just the start of the
// expected report.
struct Retried {
    const char* name;
    QByteArray firstAnswer;
    const char* line;
};

class EpcisCaptureRetryTest : public ::testing::TestWithParam<Retried> {};

// The same document again after the pause, accepted the second time.
TEST_P(EpcisCaptureRetryTest, TheSameDocumentIsSentAgainAfterAPause) {
    CaptureServer server;
    // With one scripted answer only, the second attempt gets the server's accepting default.
    server.script({GetParam().firstAnswer});
    CaptureFixture fixture(server);
    fixture.capture.send("doc");
    ASSERT_TRUE(fixture.reports(2));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].body, "doc");
    EXPECT_EQ(fixture.lines[0].level, LogLevel::warning);
    // Only the start is compared, because the line goes on with the pause, which the cases don't
    // spell out.
    EXPECT_TRUE(fixture.lines[0].text.startsWith(QString::fromUtf8(GetParam().line)))
        << fixture.lines[0].text.toStdString();
    EXPECT_TRUE(fixture.lines[0].text.contains("; trying again in "));
    EXPECT_EQ(fixture.lines[1].level, LogLevel::info);
    EXPECT_EQ(fixture.capture.retries(), 1u);
    EXPECT_EQ(fixture.capture.accepted(), 1u);
}

// Server errors and 429 are retried, unlike the 400 above. In the third case the escape character
// turns into a question mark and the line break into a space, and the closing semicolon shows that
// the server's text ends there. The last body has 200 * 1024 = 204800 bytes, over the limit of
// 65536.
INSTANTIATE_TEST_SUITE_P(
    Cases, EpcisCaptureRetryTest,
    ::testing::Values(
        Retried{"ServerError",
                CaptureServer::answer(500, "Internal Server Error", "application/problem+json",
                                      R"({"title":"Storage unavailable"})"),
                "EPCIS capture at 127.0.0.1 failed (500 Internal Server Error): Storage "
                "unavailable"},
        Retried{"TooMany",
                CaptureServer::answer(429, "Too Many Requests", "text/plain", "slow down"),
                "EPCIS capture at 127.0.0.1 failed (429 Too Many Requests): slow down"},
        // A server's text stays one line of ours, without its control characters.
        Retried{"ControlCharacters",
                CaptureServer::answer(503, "Service Unavailable", "text/plain",
                                      "down\x1b[2J for\nmaintenance"),
                "EPCIS capture at 127.0.0.1 failed (503 Service Unavailable): down?[2J for "
                "maintenance;"},
        Retried{"HugeAnswer",
                CaptureServer::answer(500, "Internal Server Error", "text/plain",
                                      QByteArray(200 * 1024, 'x')),
                "EPCIS capture at 127.0.0.1 answered with more than 65536 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EpcisCaptureTest, NoAnswerInTimeIsRetried) {
    CaptureServer server;
    // An empty script entry makes the server hold the request without an answer.
    server.script({QByteArray()});
    // The one real time-out of these tests; on a slow machine a later attempt may run out too,
    // and is tried again like the first.
    CaptureFixture fixture(server, {}, 256, 300ms);
    fixture.capture.send("doc");
    // Waits for the acceptance and not for a number of lines, since each further time-out adds a
    // line of its own.
    ASSERT_TRUE(test::eventually([&] { return fixture.capture.accepted() == 1; }));
    EXPECT_EQ(fixture.lines[0].level, LogLevel::warning);
    EXPECT_TRUE(fixture.lines[0].text.startsWith(
        "EPCIS capture at 127.0.0.1 gave no answer within 300 ms; trying again in "))
        << fixture.lines[0].text.toStdString();
    EXPECT_GE(server.requests().size(), 2);
    EXPECT_EQ(server.requests().last().body, "doc");
}

TEST(EpcisCaptureTest, AServerThatIsNotThereIsRetried) {
    // The port comes from a server that is gone at the end of the inner block, so nothing should
    // be listening there when the client connects.
    quint16 port = 0;
    {
        CaptureServer gone;
        port = quint16(QUrl(gone.url()).port());
    }
    EpcisCapture capture(EpcisCapture::Options{
        QUrl(QStringLiteral("http://127.0.0.1:%1/c").arg(port)), {}, 4, 2000ms, 1ms, 5ms});
    std::vector<QString> lines;
    QObject::connect(&capture, &EpcisCapture::reported,
                     [&](LogLevel, const QString& text) { lines.push_back(text); });
    capture.send("doc");
    ASSERT_TRUE(test::eventually([&] { return lines.size() >= 2; }));
    EXPECT_TRUE(lines[0].startsWith("EPCIS capture at 127.0.0.1 could not be reached: "))
        << lines[0].toStdString();
    // A document that can't be delivered stays queued for the next attempt.
    EXPECT_EQ(capture.queued(), 1);
    EXPECT_EQ(capture.accepted(), 0u);
}

TEST(EpcisCaptureTest, PastTheBoundTheOldestWaitingDocumentsAreDroppedAndCounted) {
    CaptureServer server;
    server.script({QByteArray()});
    // The bound of 2 counts the document on its way as well as the waiting ones.
    CaptureFixture fixture(server, {}, 2);
    fixture.capture.send("1");
    // Makes sure that 1 is on its way before the queue fills up, so that the drops below hit
    // waiting documents only.
    ASSERT_TRUE(test::eventually([&] { return server.requests().size() == 1; }));
    // 2 takes the one free place; then 3 pushes out 2, 4 pushes out 3 and 5 pushes out 4, which
    // makes three drops.
    for (const char* document : {"2", "3", "4", "5"}) {
        fixture.capture.send(document);
    }
    // The one on its way and the newest wait; 2, 3 and 4 are gone.
    EXPECT_EQ(fixture.capture.dropped(), 3u);
    EXPECT_EQ(fixture.capture.queued(), 2);
    // Releases the answer to 1, after which 5 goes out and gets the server's accepting default.
    server.answerHeld(CaptureServer::answer(202, "Accepted"));
    ASSERT_TRUE(fixture.reports(2));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].body, "5");
    EXPECT_EQ(fixture.capture.accepted(), 2u);
}

}  // namespace
}  // namespace tagbench::cli
