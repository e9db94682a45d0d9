/*
 * Attaches itself to a snack bar notifier on construction, stores the messages it is handed in
 * order of arrival, and detaches on destruction.
 */
#pragma once

#include <QList>
#include <QStringList>

#include "services/frame/message_area.h"
#include "services/frame/snack_bar_state_notifier.h"

namespace tagbench::test {

// Collects the operator messages a snack bar service hands over, as if they were on screen.
class RecordingMessageArea final : public services::MessageArea {
public:
    // The notifier is held by reference and used again in the destructor, so it must outlive this
    // object.
    explicit RecordingMessageArea(services::SnackBarStateNotifier& snackBar)
        : m_snackBar(snackBar) {
        m_snackBar.attachMessageArea(this);
    }
    ~RecordingMessageArea() { m_snackBar.detachMessageArea(this); }

    void enqueueMessage(const services::OperatorMessage& message) override { messages << message; }

    // Filters on the kind and keeps the order; empty when no error has arrived.
    QStringList errorTexts() const {
        QStringList texts;
        for (const services::OperatorMessage& m : messages) {
            if (m.kind == services::OperatorMessage::Kind::error) {
                texts << m.text;
            }
        }
        return texts;
    }

    QList<services::OperatorMessage> messages;

private:
    services::SnackBarStateNotifier& m_snackBar;
};

}  // namespace tagbench::test
