// The bounds every reader of outside JSON applies before it parses: size and depth of a text,
// and only regular files, never blocking on a FIFO or reading a device without end.

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "rfid/bounded_json.h"
#include "support/hostile_files.h"
#include "support/qstring_printer.h"

using namespace tagbench;
using Reason = rfid::InputLimitError::Reason;

namespace {

// 64 bytes and 4 open levels. The expected messages spell out both numbers and the padded texts
// sit at 64 and 65, so a change here has to reach them too; the file cases pass their own 64.
constexpr rfid::JsonLimits kLimits{64, 4};

// The reason a text or file is refused for, or nothing when it passes.
template <typename Action>
std::optional<Reason> refusal(Action action, QString* message = nullptr) {
    // Only InputLimitError counts as a refusal; any other exception leaves the helper and fails
    // the test that called it.
    try {
        action();
    } catch (const rfid::InputLimitError& e) {
        // The message is filled in on a refusal alone, so a caller's empty string stays empty for
        // an input that passes, which is what the passing cases expect.
        if (message) {
            *message = e.message();
        }
        return e.reason();
    }
    return std::nullopt;
}

TEST(BoundedJson, TextsAreMeasuredBeforeTheyAreParsed) {
    const auto padded = [](QByteArray text, qsizetype size) {
        return text + QByteArray(size - text.size(), ' ');
    };
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<Reason> refused;
        QString message;
    };
    // An object and three arrays, {"a":[[[1]]]}, make the 4 levels allowed; one more array is
    // refused. The object closed early is followed by four stray closing brackets: a count that
    // went down to -4 would see the five opening ones reach only 1, so the depth must not fall
    // below zero.
    const Case cases[] = {
        {"depth at the limit", "{\"a\":[[[1]]]}", std::nullopt, {}},
        {"depth over the limit", "{\"a\":[[[[1]]]]}", Reason::tooDeep,
         "The text nests deeper than 4 levels"},
        {"deep before a later key", "{\"a\":" + test::nestedArrays(5) + ",\"b\":0}",
         Reason::tooDeep, "The text nests deeper than 4 levels"},
        {"brackets and an escaped quote in a string",
         "{\"a\":\"[[[[\\\"[[{{{\"}",
         std::nullopt,
         {}},
        {"an object closed early does not hide depth", "{}]]]][[[[[1]]]]]", Reason::tooDeep,
         "The text nests deeper than 4 levels"},
        {"size at the limit", padded("{}", 64), std::nullopt, {}},
        {"size over the limit", padded("{}", 65), Reason::tooLarge,
         "The text is larger than 64 bytes"},
        {"empty", "", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString message;
        EXPECT_EQ(refusal([&] { rfid::checkJsonText(c.text, kLimits, "The text"); }, &message),
                  c.refused);
        EXPECT_EQ(message, c.message);
    }
}

TEST(BoundedJson, WithinTheLimitsTheTextIsParsedAsItIs) {
    const auto parse = [](const char* text) {
        return rfid::parseBoundedJson(QByteArrayView(text), kLimits, "The text");
    };
    // b stays ahead of a, so the parsed object keeps the order of the text instead of sorting its
    // keys.
    EXPECT_EQ(parse("{\"b\":1,\"a\":[2]}").dump(), "{\"b\":1,\"a\":[2]}");
    // Not an object: the bounds pass it on, each reader words its own refusal.
    EXPECT_TRUE(parse("[1,2]").is_array());
    EXPECT_TRUE(parse("7").is_number());
    // Malformed text within the bounds throws nothing: it gives a discarded value that the caller
    // has to test for.
    EXPECT_TRUE(parse("{\"a\":").is_discarded());
    EXPECT_EQ(refusal([&] { parse("[[[[[]]]]]"); }), Reason::tooDeep);
}

TEST(BoundedJson, OnlyRegularFilesAreReadAndNoneBeyondItsSize) {
    QTemporaryDir folder;
    const QString regular = folder.filePath("settings.json");
    ASSERT_TRUE(test::writeFile(regular, "{\"a\":1}"));
    const QString link = folder.filePath("link.json");
    ASSERT_TRUE(QFile::link(regular, link));
    const QString atLimit = folder.filePath("at_limit.json");
    ASSERT_TRUE(test::writeFile(atLimit, QByteArray(64, ' ')));
    const QString overLimit = folder.filePath("over_limit.json");
    ASSERT_TRUE(test::writeFile(overLimit, QByteArray(65, ' ')));
    const QString fifo = test::makeFifo(folder, "fifo");
    ASSERT_FALSE(fifo.isEmpty());
    const QString missing = folder.filePath("missing.json");

    struct Case {
        const char* name;
        QString path;
        std::optional<Reason> refused;
        QString message;
        QByteArray content;
    };
    // A device such as /dev/zero reports a size of 0 and yet never ends, so a size looked up
    // beforehand could not refuse it; the kind of file decides.
    const Case cases[] = {
        {"regular file", regular, std::nullopt, {}, "{\"a\":1}"},
        {"symbolic link to a regular file", link, std::nullopt, {}, "{\"a\":1}"},
        {"size at the limit", atLimit, std::nullopt, {}, QByteArray(64, ' ')},
        {"size over the limit",
         overLimit,
         Reason::tooLarge,
         "The file is larger than 64 bytes",
         {}},
        // Opened plainly, this would wait for a writer for ever.
        {"FIFO", fifo, Reason::notRegularFile, "The file is not a regular file", {}},
        {"/dev/zero", "/dev/zero", Reason::notRegularFile, "The file is not a regular file", {}},
        {"folder", folder.path(), Reason::notRegularFile, "The file is not a regular file", {}},
        {"missing",
         missing,
         Reason::unreadable,
         "The file cannot be read: No such file or directory",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case and assigned only when the read returns, so a refused file must
        // leave it empty.
        QByteArray content;
        QString message;
        EXPECT_EQ(
            refusal([&] { content = rfid::readRegularFile(c.path, 64, "The file"); }, &message),
            c.refused);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(content, c.content);
    }
}

TEST(BoundedJson, AnUnreadableFileKeepsTheSystemsReasonApart) {
    try {
        rfid::readRegularFile("/nonexistent/a.json", 64, "The file");
        // Reached only when nothing was thrown; without it the test would pass with no check made.
        ADD_FAILURE() << "read";
    } catch (const rfid::InputLimitError& e) {
        // cause() is the system's wording alone, while message() puts "The file cannot be read: "
        // in front of it.
        EXPECT_EQ(e.cause(), "No such file or directory");
    }
}

}  // namespace
