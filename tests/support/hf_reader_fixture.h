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

namespace tagbench::test {

// An HF model with a beeper.
class BeeperHfSettings final : public HfAtReaderSettings {
public:
    bool hasBeeper() const override { return true; }
};

// An HF AT reader over the scripted transport. Each command written is answered at once with
// the next queued reply; a command without a queued reply gets no answer.
class HfReaderFixture : public ::testing::Test {
protected:
    explicit HfReaderFixture(
        std::unique_ptr<HfAtReaderSettings> settings = std::make_unique<HfAtReaderSettings>())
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
    HfReaderAt reader;
    QList<QByteArray> replies;
};

// How a task ended, as text: its value shown by `show` (or "done"), or "!" followed by the
// message of the ReaderException it failed with. Any other exception escapes to the test.
// (QCoro::waitFor alone never returns from a task that throws.)
template <typename T, typename Show>
QString outcomeOf(QCoro::Task<T>&& task, Show show) {
    QString text;
    std::exception_ptr failure;
    auto probe = [](QCoro::Task<T> awaited, Show show, QString& out,
                    std::exception_ptr& error) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(awaited);
                out = QStringLiteral("done");
            } else {
                out = show(co_await std::move(awaited));
            }
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(probe(std::move(task), std::move(show), text, failure));
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ReaderException& e) {
            return QLatin1Char('!') + e.message();
        }
    }
    return text;
}

inline QString outcomeOf(QCoro::Task<void>&& task) {
    return outcomeOf(std::move(task), [] { return QString(); });
}

inline QString outcomeOf(QCoro::Task<QString>&& task) {
    return outcomeOf(std::move(task), [](const QString& text) { return text; });
}

// The value of a task that must succeed; a failure fails the test and gives nothing.
template <typename T>
std::optional<T> expectValue(QCoro::Task<T>&& task) {
    std::optional<T> value;
    const QString outcome = outcomeOf(std::move(task), [&value](const T& result) {
        value = result;
        return QString();
    });
    if (!value) {
        ADD_FAILURE() << "failed: " << outcome.toStdString();
    }
    return value;
}

inline bool expectDone(QCoro::Task<void>&& task) {
    const QString outcome = outcomeOf(std::move(task));
    EXPECT_EQ(outcome, QStringLiteral("done"));
    return outcome == QStringLiteral("done");
}

// Collects the messages logged while it lives.
class LogCapture {
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { lines().clear(); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        lines().append(message);
    }

    QtMessageHandler m_previous;
};

}  // namespace tagbench::test
