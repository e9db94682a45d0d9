// The base of TagBench's exceptions and the one text of an exception: the message is kept, what()
// is its UTF-8 form and outlives the exception it was read from in every copy.

#include <gtest/gtest.h>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "rfid/argument_error.h"
#include "rfid/hex_string.h"
#include "rfid/tagbench_error.h"
#include "support/error_text_cases.h"
#include "support/qstring_printer.h"

using namespace tagbench;

namespace {

// Covers an empty text, Latin letters outside ASCII, three-byte and four-byte UTF-8 sequences and
// a line break.
const QString kMessages[] = {
    QStringLiteral("Command timed out!"),
    QString(),
    QStringLiteral("Étiquette illisible : « 0xE2 »"),
    QString::fromUtf8("\xe8\xaa\xad\xe3\x81\xbf\xe5\x8f\x96\xe3\x82\x8a \xe2\x86\x92 "
                      "\xf0\x9f\x8f\xb7"),  // CJK, an arrow and an emoji outside the BMP
    QStringLiteral("line one\nline two"),
};

TEST(TagbenchError, KeepsTheMessageAndGivesItAsUtf8) {
    for (const QString& message : kMessages) {
        const rfid::TagbenchError error(message);
        EXPECT_EQ(error.message(), message);
        EXPECT_EQ(QByteArray(error.what()), message.toUtf8()) << error.what();
        EXPECT_EQ(QString::fromUtf8(error.what()), message);
    }
}

TEST(TagbenchError, WhatOutlivesTheOriginalInEveryCopy) {
    for (const QString& message : kMessages) {
        const QByteArray expected = message.toUtf8();
        // An optional lets the test destroy the original at a chosen moment while its copies live
        // on.
        std::optional<rfid::TagbenchError> original(std::in_place, message);
        const rfid::TagbenchError copied(*original);
        // Starts with another text, so an assignment that took over the message but kept the old
        // what() would fail.
        rfid::TagbenchError assigned(QStringLiteral("to be replaced"));
        assigned = *original;
        const std::exception_ptr thrown = std::make_exception_ptr(*original);
        // Taken before the original is destroyed and read afterwards: the pointer must not lead
        // into storage that goes away with the original.
        const char* copiedWhat = copied.what();
        original.reset();

        // EXPECT_STREQ tells a null pointer from an empty string, so the empty message must still
        // give a real C string.
        EXPECT_STREQ(copiedWhat, expected.constData());
        EXPECT_STREQ(copied.what(), expected.constData());
        EXPECT_STREQ(assigned.what(), expected.constData());
        EXPECT_EQ(assigned.message(), message);
        try {
            std::rethrow_exception(thrown);
        } catch (const rfid::TagbenchError& e) {
            EXPECT_STREQ(e.what(), expected.constData());
            EXPECT_EQ(e.message(), message);
        }
    }
}

// The classes of this layer; tests/cli/tagbench_error_hierarchy_test.cpp covers the others.
TEST(TagbenchError, ClassesOfTheRfidLayerAreCaughtAsTheBase) {
    // Each row holds a name, a function that throws, and two texts: the bare message and the full
    // description. They differ only for ArgumentError, which puts the argument's name in front.
    const test::ErrorTextCase cases[] = {
        {"TagbenchError", [] { throw rfid::TagbenchError(QStringLiteral("plain")); },
         QStringLiteral("plain"), QStringLiteral("plain")},
        {"ArgumentError",
         [] {
             throw rfid::ArgumentError(QStringLiteral("value"), QStringLiteral("Must not be null"));
         },
         QStringLiteral("Must not be null"),
         QStringLiteral("Invalid argument (value): Must not be null")},
        {"FormatException", [] { (void)rfid::hexStringToBytes(u"0G"); },
         QStringLiteral("Invalid hexadecimal byte \"0G\" at position 0"),
         QStringLiteral("Invalid hexadecimal byte \"0G\" at position 0")},
    };
    test::expectErrorTexts(cases);
}

TEST(TagbenchError, TextFormsOfTheRfidClassesStay) {
    const rfid::ArgumentError argument(QStringLiteral("membank"), QStringLiteral("Ungültig"));
    EXPECT_EQ(argument.argumentName(), QStringLiteral("membank"));
    EXPECT_EQ(argument.toString(), QStringLiteral("Invalid argument (membank): Ungültig"));
    // For ArgumentError what() is the long form; FormatException below does the reverse and keeps
    // its class prefix out of what().
    EXPECT_EQ(QString::fromUtf8(argument.what()), argument.toString());

    const rfid::FormatException format(QStringLiteral("bad pair"));
    EXPECT_EQ(format.toString(), QStringLiteral("FormatException: bad pair"));
    EXPECT_STREQ(format.what(), "bad pair");
}

// Has neither a std base nor a text, so describeException can only report it as unknown.
struct NotAStdException {
    int code = 7;
};

// The description comes from what() and not from message(): the ArgumentError row expects the
// prefix with the argument's name. A thrown class or int outside std::exception gives "unknown
// error", while a null pointer holds no exception and gives "no error". std::rethrow_exception
// must not be given a null pointer, so that case has to be told apart first.
TEST(DescribeException, TextOfEachKindOfException) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString text;
    };
    const Case cases[] = {
        {"std::exception", std::make_exception_ptr(std::runtime_error("port vanished")),
         QStringLiteral("port vanished")},
        {"std::exception with UTF-8",
         std::make_exception_ptr(std::runtime_error("Zugriff verweigert: \xc3\xa4\xc3\xb6")),
         QStringLiteral("Zugriff verweigert: äö")},
        {"TagbenchError",
         std::make_exception_ptr(rfid::TagbenchError(QStringLiteral("Étiquette ≠ 🏷"))),
         QStringLiteral("Étiquette ≠ 🏷")},
        {"derived class whose what() is longer than its message",
         std::make_exception_ptr(
             rfid::ArgumentError(QStringLiteral("value"), QStringLiteral("empty"))),
         QStringLiteral("Invalid argument (value): empty")},
        {"class not derived from std::exception", std::make_exception_ptr(NotAStdException{}),
         QStringLiteral("unknown error")},
        {"int", std::make_exception_ptr(42), QStringLiteral("unknown error")},
        {"null", std::exception_ptr(), QStringLiteral("no error")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rfid::describeException(c.error), c.text) << c.name;
    }
}

}  // namespace
