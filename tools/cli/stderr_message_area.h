#pragma once

#include <QString>
#include <functional>

#include "services/frame/message_area.h"

namespace tagbench::services {
class SnackBarStateNotifier;
}  // namespace tagbench::services

namespace tagbench::cli {

// Shows operator messages as the window's message bar would, one line each on standard error,
// and remembers whether any of them reported a failure. With several readers in one process each
// line starts with the reader's prefix.
class StderrMessageArea final : public services::MessageArea {
public:
    explicit StderrMessageArea(services::SnackBarStateNotifier& snackBar,
                               QString prefix = QString());
    ~StderrMessageArea();
    StderrMessageArea(const StderrMessageArea&) = delete;
    StderrMessageArea& operator=(const StderrMessageArea&) = delete;

    void enqueueMessage(const services::OperatorMessage& message) override;

    // Where the lines go instead of standard error as they are (the bridge's log).
    using LineWriter = std::function<void(bool error, const QString& line)>;
    void setWriter(LineWriter writer) { m_writer = std::move(writer); }
    // Counted and remembered, but not shown: a reader retried again and again fails the same way.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    // A line equal to this one is counted and remembered but not shown, while it is set.
    void setHushed(QString line) { m_hushed = std::move(line); }

    bool errorShown() const { return m_errors > 0; }
    int errorCount() const { return m_errors; }
    const QString& lastError() const { return m_lastError; }

private:
    services::SnackBarStateNotifier& m_snackBar;
    QString m_prefix;
    int m_errors = 0;
    QString m_lastError;
    LineWriter m_writer;
    bool m_quiet = false;
    QString m_hushed;
};

}  // namespace tagbench::cli
