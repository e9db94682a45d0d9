// Every exception class of TagBench is a TagbenchError, with the message and what() text it had
// before it was one; the hierarchy callers rely on stays. Here because only the command-line
// tool's tests see every layer, the tool's own UsageError included.

#include <gtest/gtest.h>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>

#include "bridge_request.h"
#include "reader/parser/parser.h"
#include "reader/reader_exceptions.h"
#include "rfid/argument_error.h"
#include "rfid/bounded_input.h"
#include "rfid/hex_string.h"
#include "rfid/tagbench_error.h"
#include "services/config/reader_profile.h"
#include "services/connection/connection_settings.h"
#include "services/csv/atomic_file_writer.h"
#include "services/tag_operations/hf_block_range_error.h"
#include "support/error_text_cases.h"
#include "support/qstring_printer.h"
#include "usage_error.h"

namespace tagbench::cli {
namespace {

// Pins down the exception classes in three ways. Static assertions fix who derives from whom, so a
// broken hierarchy already fails the build. The first test hands a table of throwing lambdas and
// expected texts to a shared helper. The second builds objects without throwing them and reads the
// data and text forms that the table does not reach.
static_assert(std::is_base_of_v<reader::ReaderException, reader::ReaderTimeoutException>);
static_assert(std::is_base_of_v<reader::ReaderException, reader::ReaderNoTagsException>);
static_assert(std::is_base_of_v<reader::ReaderException, reader::ReaderRangeException>);
// "Not supported" stays apart from "the reader failed".
static_assert(!std::is_base_of_v<reader::ReaderException, reader::UnimplementedException>);
// A handler for ReaderException therefore does not take a ParserException, such as the one for a
// command sent while another is running.
static_assert(!std::is_base_of_v<reader::ReaderException, reader::ParserException>);

TEST(TagbenchErrorHierarchy, EveryClassIsCaughtAsTheBaseWithItsTexts) {
    // Invalid value 80, lowest 0, highest 27. Two rows below throw with it, and their lambdas
    // capture it by copy.
    const reader::RangeError range{80, 0, 27};
    // A row names the class, throws one object of it and gives two expected texts, first the
    // message, then what(). Both are written out even where they are equal, because they can
    // differ, as for ArgumentError.
    const test::ErrorTextCase cases[] = {
        {"ArgumentError",
         [] {
             // The argument's name goes only into the second text, "Invalid argument (value): Must
             // not be null"; the first stays the bare message.
             throw rfid::ArgumentError(QStringLiteral("value"), QStringLiteral("Must not be null"));
         },
         QStringLiteral("Must not be null"),
         QStringLiteral("Invalid argument (value): Must not be null")},
        {"FormatException", [] { throw rfid::FormatException(QStringLiteral("bad pair")); },
         QStringLiteral("bad pair"), QStringLiteral("bad pair")},
        {"ParserException",
         [] {
             throw reader::ParserException(QStringLiteral("Another command is already running!"));
         },
         QStringLiteral("Another command is already running!"),
         QStringLiteral("Another command is already running!")},
        {"ReaderException", [] { throw reader::ReaderException(QStringLiteral("Lesefehler")); },
         QStringLiteral("Lesefehler"), QStringLiteral("Lesefehler")},
        {"ReaderTimeoutException", [] { throw reader::ReaderTimeoutException(); },
         QStringLiteral("Command timed out!"), QStringLiteral("Command timed out!")},
        {"ReaderNoTagsException", [] { throw reader::ReaderNoTagsException(); },
         QStringLiteral("Command did not find any tags"),
         QStringLiteral("Command did not find any tags")},
        {"ReaderRangeException",
         [range] {
             // The bounds travel as data only: both texts stay "Block out of range", while
             // HfBlockRangeError below builds its whole text from the same range.
             throw reader::ReaderRangeException(QStringLiteral("Block out of range"), range);
         },
         QStringLiteral("Block out of range"), QStringLiteral("Block out of range")},
        {"UnimplementedException",
         [] { throw reader::UnimplementedException(QStringLiteral("Lock")); },
         QStringLiteral("Lock is not implemented for this reader"),
         QStringLiteral("Lock is not implemented for this reader")},
        {"HfBlockRangeError", [range] { throw services::HfBlockRangeError(range); },
         QStringLiteral("RangeError: Invalid value: Not in inclusive range 0..27: 80"),
         QStringLiteral("RangeError: Invalid value: Not in inclusive range 0..27: 80")},
        {"ReaderProfileError",
         [] {
             throw services::ReaderProfileError(QStringLiteral("The file is not a reader profile"));
         },
         QStringLiteral("The file is not a reader profile"),
         QStringLiteral("The file is not a reader profile")},
        {"FileWriteError",
         [] {
             throw services::FileWriteError(QStringLiteral("Could not write /tmp/ü.csv: denied"));
         },
         QStringLiteral("Could not write /tmp/ü.csv: denied"),
         QStringLiteral("Could not write /tmp/ü.csv: denied")},
        {"UsageError", [] { throw UsageError(QStringLiteral("Unknown option --x")); },
         QStringLiteral("Unknown option --x"), QStringLiteral("Unknown option --x")},
        {"InputLimitError",
         [] {
             // The reason is a separate constructor argument and shows in neither text.
             throw rfid::InputLimitError(rfid::InputLimitError::Reason::tooDeep,
                                         QStringLiteral("The profile nests deeper than 16 levels"));
         },
         QStringLiteral("The profile nests deeper than 16 levels"),
         QStringLiteral("The profile nests deeper than 16 levels")},
        {"ConnectionSettingsError",
         [] {
             throw services::ConnectionSettingsError(
                 QStringLiteral("connection settings: not a JSON object"));
         },
         QStringLiteral("connection settings: not a JSON object"),
         QStringLiteral("connection settings: not a JSON object")},
        {"CommandFailure",
         [] { throw CommandFailure(QStringLiteral("set needs \"name\" and \"value\"")); },
         QStringLiteral("set needs \"name\" and \"value\""),
         QStringLiteral("set needs \"name\" and \"value\"")},
    };
    test::expectErrorTexts(cases);
}

TEST(TagbenchErrorHierarchy, FieldsAndTextFormsStay) {
    // Without bounds the text has to stop after the value: 5 gives "RangeError: Invalid value: 5",
    // where 80 with the bounds 0 and 27 goes on with "Not in inclusive range 0..27: 80".
    const reader::RangeError range{5, std::nullopt, std::nullopt};
    const reader::ReaderRangeException reader(QStringLiteral("out of range"), range);
    EXPECT_EQ(reader.rangeError().invalidValue, 5);
    const services::HfBlockRangeError block(range);
    EXPECT_EQ(block.rangeError().invalidValue, 5);
    // what() returns a C string, so this compares characters; EXPECT_EQ would compare two
    // pointers.
    EXPECT_STREQ(block.what(), "RangeError: Invalid value: 5");

    // The local variable reader above does not hide the namespace here, because a name before ::
    // is looked up only among namespaces, types and templates.
    const reader::UnimplementedException unimplemented(QStringLiteral("Kill"));
    // The bare name comes back, not the sentence that the message makes of it.
    EXPECT_EQ(unimplemented.operation(), QStringLiteral("Kill"));

    const reader::ParserException parser(QStringLiteral("Sending command failed!"));
    // toString() puts "Exception: " in front, which the texts expected in the table do not have.
    EXPECT_EQ(parser.toString(), QStringLiteral("Exception: Sending command failed!"));
}

}  // namespace
}  // namespace tagbench::cli
