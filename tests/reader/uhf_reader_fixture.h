#pragma once

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QStringList>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <typeinfo>

#include <qcoro/qcorotask.h>

#include "reader/parser/parser.h"
#include "reader/reader_exceptions.h"
#include "reader/uhf/uhf_reader_at.h"
#include "support/fake_transport.h"
#include "support/qstring_printer.h"
#include "support/task_outcome.h"

// Readable texts in test failures.

namespace tagbench::test {

// What an operation raised, in a form that tables compare: the exact error class and its text.
struct Failure {
    std::string kind;
    QString message;
    bool operator==(const Failure&) const = default;
};

inline void PrintTo(const Failure& f, std::ostream* os) {
    *os << f.kind << " \"" << f.message.toStdString() << '"';
}

inline Failure describeFailure(const std::exception_ptr& error) {
    if (!error) {
        return {"none", {}};
    }
    try {
        std::rethrow_exception(error);
    } catch (const reader::ReaderException& e) {
        const std::type_info& type = typeid(e);
        const char* kind = type == typeid(reader::ReaderTimeoutException) ? "ReaderTimeoutException"
                           : type == typeid(reader::ReaderNoTagsException) ? "ReaderNoTagsException"
                           : type == typeid(reader::ReaderRangeException)  ? "ReaderRangeException"
                                                                           : "ReaderException";
        return {kind, e.message()};
    } catch (const reader::UnimplementedException& e) {
        return {"UnimplementedException", e.message()};
    } catch (const reader::ParserException& e) {
        return {"ParserException", e.message()};
    } catch (const std::exception& e) {
        return {"other", QString::fromUtf8(e.what())};
    }
}

inline Failure none() {
    return {"none", {}};
}
inline Failure readerError(const QString& message) {
    return {"ReaderException", message};
}
inline Failure timedOut() {
    return {"ReaderTimeoutException", "Command timed out!"};
}
inline Failure noTags() {
    return {"ReaderNoTagsException", "Command did not find any tags"};
}

template <typename T>
Failure failureFrom(QCoro::Task<T> task) {
    return describeFailure(outcomeOf(std::move(task)).error);
}

// The value of a task that must succeed.
template <typename T>
T valueOf(QCoro::Task<T> task) {
    Outcome<T> outcome = outcomeOf(std::move(task));
    if (outcome.error) {
        ADD_FAILURE() << "operation failed: "
                      << describeFailure(outcome.error).message.toStdString();
        return T{};
    }
    return std::move(*outcome.value);
}

// Reader lines as they travel: every line ends in CR LF.
inline QByteArray lines(std::initializer_list<const char*> texts) {
    QByteArray bytes;
    for (const char* text : texts) {
        bytes += text;
        bytes += "\r\n";
    }
    return bytes;
}

// A model record whose pins, beeper and power range a test chooses.
class TestUhfSettings final : public reader::UhfAtReaderSettings {
public:
    explicit TestUhfSettings(QList<int> power = defaultPowerValues(),
                             QStringList regions = defaultRegionValues())
        : reader::UhfAtReaderSettings(std::move(power), std::move(regions)) {}

    bool beeper = false;
    bool pins = false;

    bool hasBeeper() const override { return beeper; }
    bool hasOutputs() const override { return pins; }
    bool hasInputs() const override { return pins; }
};

class TestUhfReaderAt final : public reader::UhfReaderAt {
public:
    using reader::UhfReaderAt::parser;
    using reader::UhfReaderAt::UhfReaderAt;
};

// A connected UHF AT reader over a scripted transport: every command that has a scripted reply
// is answered as soon as it is written; others stay unanswered until the test acts.
class UhfReaderTest : public ::testing::Test {
protected:
    void SetUp() override { makeReader(std::make_unique<TestUhfSettings>()); }

    void makeReader(std::unique_ptr<TestUhfSettings> settings) {
        reader.reset();
        transport = std::make_unique<FakeTransport>();
        model = settings.get();
        reader = std::make_unique<TestUhfReaderAt>(transport.get(), std::move(settings));
        ASSERT_TRUE(QCoro::waitFor(reader->connect()));
        // Answers arrive from the event loop, as they do from a real link: never from inside
        // the write itself.
        QObject::connect(
            transport.get(), &FakeTransport::written, transport.get(),
            [this](const QByteArray& bytes) {
                const QString command = QString::fromLatin1(bytes).chopped(1);
                if (silent.contains(command)) {
                    // What the command's timer would do, without the wait.
                    reader->parser().finishCommand(reader::CmdExitCode::timeout);
                } else if (const auto it = script.constFind(command); it != script.cend()) {
                    transport->inject(*it);
                }
            },
            Qt::QueuedConnection);
    }

    void on(const QString& command, const QByteArray& reply) { script.insert(command, reply); }
    // The command times out as soon as it is sent.
    void timeOut(const QString& command) { silent.insert(command); }

    // The commands written so far, each without its carriage return.
    QStringList sent() const {
        QStringList commands;
        for (const QByteArray& bytes : transport->writes()) {
            EXPECT_TRUE(bytes.endsWith('\r')) << bytes.toStdString();
            commands.append(QString::fromLatin1(bytes).chopped(1));
        }
        return commands;
    }

    void feed(const QByteArray& bytes) { transport->inject(bytes); }

    std::unique_ptr<FakeTransport> transport;
    std::unique_ptr<TestUhfReaderAt> reader;
    TestUhfSettings* model = nullptr;
    QHash<QString, QByteArray> script;
    QSet<QString> silent;
};

}  // namespace tagbench::test
