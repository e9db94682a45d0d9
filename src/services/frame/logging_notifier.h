#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <exception>

namespace tagbench::services {

Q_DECLARE_LOGGING_CATEGORY(lcApp)

// A log line: the message, and the error's text after ": " when there is an error.
QString lineWithError(const QString& message, const std::exception_ptr& error);

// The program-wide log. Lines go through Qt's logging categories. A release build (the delivered
// program) filters out every line of every tagbench.* category; a development build shows the
// warnings and errors.
class LoggingNotifier : public QObject {
    Q_OBJECT
public:
    explicit LoggingNotifier(QObject* parent = nullptr);

    // Idempotent; also called at start-up so that lines logged before this service exists are
    // filtered the same way.
    static void installFilter();

    // The optional error is appended to the line as ": " and its text.
    void error(const QString& message, std::exception_ptr error = nullptr) const;
    void warning(const QString& message, std::exception_ptr error = nullptr) const;
    void info(const QString& message, std::exception_ptr error = nullptr) const;
    void debug(const QString& message, std::exception_ptr error = nullptr) const;

signals:
    void changed();
};

}  // namespace tagbench::services
