// The pin actions of the configuration service that read or drive single pins on request.

#include <QPointer>

#include "rfid/tagbench_error.h"
#include "services/config/reader_config_notifier.h"

namespace tagbench::services {

namespace {

const QString readInputsFailedText = QStringLiteral("Failed to read inputs");
const QString setOutputFailedText = QStringLiteral("Failed to set output");

}  // namespace

QCoro::Task<bool> ReaderConfigNotifier::readInputStates() {
    // Held until the read is done, so a disconnect meanwhile cannot pull it away.
    const std::shared_ptr<reader::Reader> reader = currentReader();
    if (!reader) {
        m_report.reportMissingReader(readInputsFailedText);
        co_return false;
    }
    if (!reader->offers(reader::ReaderFeature::inputs) || !reader->settings().hasInputs()) {
        m_report.showError(QStringLiteral("The reader has no inputs"));
        co_return false;
    }
    const QList<bool> before = reader->settings().inputStates;
    const QPointer<ReaderConfigNotifier> alive(this);
    std::exception_ptr failure;
    try {
        co_await reader->getInputStates();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return false;  // the program is closing
    }
    if (failure) {
        m_report.logError(readInputsFailedText, failure);
        m_report.showError(readInputsFailedText + QStringLiteral(": ") +
                           rfid::describeException(failure));
        co_return false;
    }
    if (reader->settings().inputStates != before) {
        emit changed();
    }
    co_return true;
}

QCoro::Task<bool> ReaderConfigNotifier::setOutputState(int index, bool high) {
    const std::shared_ptr<reader::Reader> reader = currentReader();
    if (!reader) {
        m_report.reportMissingReader(setOutputFailedText);
        co_return false;
    }
    // A copy: the reader keeps the new list in its record only once it took the command, so a
    // refusal leaves the record telling what the pins are.
    QList<bool> states = reader->settings().outputStates;
    if (!reader->offers(reader::ReaderFeature::outputs) || index < 0 || index >= states.size()) {
        m_report.showError(QStringLiteral("The reader has no output %1").arg(index + 1));
        co_return false;
    }
    states[index] = high;
    const QPointer<ReaderConfigNotifier> alive(this);
    std::exception_ptr failure;
    try {
        co_await reader->setOutputStates(states);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return false;  // the program is closing
    }
    if (failure) {
        m_report.logError(setOutputFailedText, failure);
        m_report.showError(setOutputFailedText + QStringLiteral(": ") +
                           rfid::describeException(failure));
        co_return false;
    }
    emit changed();
    co_return true;
}

}  // namespace tagbench::services
