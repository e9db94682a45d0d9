#pragma once

#include <QList>
#include <QStringList>

#include "services/frame/message_area.h"
#include "services/frame/snack_bar_state_notifier.h"

namespace tagbench::test {

// Collects the operator messages a snack bar service hands over, as if they were on screen.
class RecordingMessageArea final : public MessageArea {
public:
    explicit RecordingMessageArea(SnackBarStateNotifier& snackBar) : m_snackBar(snackBar) {
        m_snackBar.attachMessageArea(this);
    }
    ~RecordingMessageArea() { m_snackBar.detachMessageArea(this); }

    void enqueueMessage(const OperatorMessage& message) override { messages << message; }

    QStringList errorTexts() const {
        QStringList texts;
        for (const OperatorMessage& m : messages) {
            if (m.kind == OperatorMessage::Kind::error) {
                texts << m.text;
            }
        }
        return texts;
    }

    QList<OperatorMessage> messages;

private:
    SnackBarStateNotifier& m_snackBar;
};

}  // namespace tagbench::test
