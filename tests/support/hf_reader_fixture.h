#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QtGlobal>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "reader/hf/hf_reader_at.h"
#include "support/fake_transport.h"
#include "support/log_capture.h"
#include "support/task_outcome.h"

namespace tagbench::test {

// An HF model with a beeper.
class BeeperHfSettings final : public reader::HfAtReaderSettings {
public:
    bool hasBeeper() const override { return true; }
};

// An HF AT reader over the scripted transport. Each command written is answered at once with
// the next queued reply; a command without a queued reply gets no answer.
class HfReaderFixture : public ::testing::Test {
protected:
    explicit HfReaderFixture(std::unique_ptr<reader::HfAtReaderSettings> settings =
                                 std::make_unique<reader::HfAtReaderSettings>())
        : reader(&transport, std::move(settings)) {}

    void SetUp() override {
        QObject::connect(&transport, &FakeTransport::written, &transport, [this] {
            if (!replies.isEmpty()) {
                transport.inject(replies.takeFirst());
            }
        });
        ASSERT_TRUE(QCoro::waitFor(reader.connect()));
    }

    void answer(const QByteArray& reply) { replies.append(reply); }

    // The command lines written so far, without their carriage return.
    QStringList sent() const {
        QStringList lines;
        for (const QByteArray& bytes : transport.writes()) {
            lines << QString::fromLatin1(bytes.endsWith('\r') ? bytes.chopped(1) : bytes);
        }
        return lines;
    }

    FakeTransport transport;
    reader::HfReaderAt reader;
    QList<QByteArray> replies;
};

// How a task ended, as text: its value shown by `show` (or "done"), or "!" followed by the
// message of the ReaderException it failed with. Any other exception escapes to the test.
template <typename T, typename Show>
QString outcomeText(QCoro::Task<T>&& task, Show show) {
    Outcome<T> outcome = outcomeOf(std::move(task));
    if (outcome.error) {
        try {
            std::rethrow_exception(outcome.error);
        } catch (const reader::ReaderException& e) {
            return QLatin1Char('!') + e.message();
        }
    }
    if constexpr (std::is_void_v<T>) {
        return QStringLiteral("done");
    } else {
        return show(*outcome.value);
    }
}

inline QString outcomeText(QCoro::Task<void>&& task) {
    return outcomeText(std::move(task), [] { return QString(); });
}

inline QString outcomeText(QCoro::Task<QString>&& task) {
    return outcomeText(std::move(task), [](const QString& text) { return text; });
}

// The value of a task that must succeed; a failure fails the test and gives nothing.
template <typename T>
std::optional<T> expectValue(QCoro::Task<T>&& task) {
    std::optional<T> value;
    const QString outcome = outcomeText(std::move(task), [&value](const T& result) {
        value = result;
        return QString();
    });
    if (!value) {
        ADD_FAILURE() << "failed: " << outcome.toStdString();
    }
    return value;
}

inline bool expectDone(QCoro::Task<void>&& task) {
    const QString outcome = outcomeText(std::move(task));
    EXPECT_EQ(outcome, QStringLiteral("done"));
    return outcome == QStringLiteral("done");
}

}  // namespace tagbench::test
