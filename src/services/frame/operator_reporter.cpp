#include "services/frame/operator_reporter.h"

#include "rfid/tagbench_error.h"

#include "services/frame/logging_notifier.h"
#include "services/frame/snack_bar_state_notifier.h"

namespace tagbench::services {

OperatorReporter::OperatorReporter(Sinks sinks) : m_sinks(std::move(sinks)) {}

std::shared_ptr<reader::Reader> OperatorReporter::currentReader() const {
    return m_sinks.reader ? m_sinks.reader() : nullptr;
}

// Compares addresses; with no reader connected the pointer is null, which matches no object, so
// the result is false.
bool OperatorReporter::isCurrent(const reader::Reader& reader) const {
    return currentReader().get() == &reader;
}

void OperatorReporter::showError(const QString& text) const {
    if (m_sinks.snackBar) {
        m_sinks.snackBar->showError(text);
    }
}

void OperatorReporter::showInfo(const QString& text) const {
    if (m_sinks.snackBar) {
        m_sinks.snackBar->showInfo(text);
    }
}

void OperatorReporter::logError(const QString& message, const std::exception_ptr& error) const {
    // A logLine sink takes precedence and receives the finished text, while the log service joins
    // message and error itself. With neither set, the line is dropped.
    if (m_sinks.logLine) {
        m_sinks.logLine(lineWithError(message, error));
    } else if (m_sinks.log) {
        m_sinks.log->error(message, error);
    }
}

void OperatorReporter::fail(const QString& notice, const std::exception_ptr& error) const {
    if (m_sinks.snackBar) {
        m_sinks.snackBar->showError(notice, error ? rfid::describeException(error) : QString());
    }
    logError(notice, error);
}

void OperatorReporter::fail(const QString& notice, const QString& logLine) const {
    showError(notice);
    logError(logLine);
}

QString OperatorReporter::readerMissingLine() const {
    // Without a hardwareName sink the name is empty and the line simply ends after "for ".
    const QString hardwareName = m_sinks.hardwareName ? m_sinks.hardwareName() : QString();
    return QStringLiteral(
               "Reader is null! Check if ReaderDeviceConnector._connectReader contains a case "
               "for ") +
           hardwareName;
}

void OperatorReporter::reportMissingReader(const QString& notice) const {
    logError(readerMissingLine());
    showError(notice);
}

}  // namespace tagbench::services
