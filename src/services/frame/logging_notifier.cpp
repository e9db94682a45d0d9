/*
 * Writes log lines of four severities to one Qt category and installs the process-wide rules that
 * decide which of them appear.
 */
#include "services/frame/logging_notifier.h"

#include "rfid/tagbench_error.h"

namespace tagbench::services {

Q_LOGGING_CATEGORY(lcApp, "tagbench.app")

QString lineWithError(const QString& message, const std::exception_ptr& error) {
    if (!error) {
        return message;
    }
    return message + QStringLiteral(": ") + rfid::describeException(error);
}

LoggingNotifier::LoggingNotifier(QObject* parent) : QObject(parent) {
    installFilter();
}

// setFilterRules replaces the rules of an earlier call, so installing twice changes nothing, but
// rules set elsewhere through the same function are lost.
void LoggingNotifier::installFilter() {
#ifdef NDEBUG
    // The delivered program outputs no log line at all.
    QLoggingCategory::setFilterRules(QStringLiteral("tagbench.*=false"));
#else
    // Qt reads the .debug and .info endings as levels and tagbench.* as the category pattern, so
    // warnings and critical lines keep their defaults.
    QLoggingCategory::setFilterRules(
        QStringLiteral("tagbench.*.debug=false\ntagbench.*.info=false"));
#endif
}

// The streamed arguments are evaluated only while the category is enabled, so a filtered line does
// not even build its text.
void LoggingNotifier::error(const QString& message, std::exception_ptr error) const {
    qCCritical(lcApp).noquote() << lineWithError(message, error);
}

void LoggingNotifier::warning(const QString& message, std::exception_ptr error) const {
    qCWarning(lcApp).noquote() << lineWithError(message, error);
}

void LoggingNotifier::info(const QString& message, std::exception_ptr error) const {
    qCInfo(lcApp).noquote() << lineWithError(message, error);
}

void LoggingNotifier::debug(const QString& message, std::exception_ptr error) const {
    qCDebug(lcApp).noquote() << lineWithError(message, error);
}

}  // namespace tagbench::services
