/*
 * Attaches itself to the snack bar for as long as it lives and turns each operator message into
 * one line, sent to the writer if one is set and to standard error otherwise.
 */
#include "stderr_message_area.h"

#include <cstdio>

#include "services/frame/snack_bar_state_notifier.h"

namespace tagbench::cli {

StderrMessageArea::StderrMessageArea(services::SnackBarStateNotifier& snackBar, QString prefix)
    : m_snackBar(snackBar), m_prefix(std::move(prefix)) {
    m_snackBar.attachMessageArea(this);
}

StderrMessageArea::~StderrMessageArea() {
    m_snackBar.detachMessageArea(this);
}

void StderrMessageArea::enqueueMessage(const services::OperatorMessage& message) {
    // A message is one line on the bar; a stray line break must not split it here either.
    QString line = message.text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Counted before the quiet and hushed tests, so hidden errors still show in errorCount().
    if (message.kind == services::OperatorMessage::Kind::error) {
        ++m_errors;
        m_lastError = line;
    }
    if (m_quiet || (!m_hushed.isEmpty() && line == m_hushed)) {
        return;
    }
    // The prefix comes last: m_lastError and the hushed comparison go without it.
    line.prepend(m_prefix);
    if (m_writer) {
        m_writer(message.kind == services::OperatorMessage::Kind::error, line);
        return;
    }
    std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
    std::fflush(stderr);
}

}  // namespace tagbench::cli
