#pragma once

#include <QObject>
#include <QString>

#include "services/frame/message_area.h"
#include "services/frame/message_history.h"

namespace tagbench::services {

// Operator messages. Until the window has drawn its first frame there is nowhere to show them,
// so they are dropped; after that they go to the attached message area. Every message, shown or
// dropped, is also kept in the history.
class SnackBarStateNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The reason goes into the history only, beside the text the operator sees.
    void showError(const QString& text, const QString& reason = {});
    void showInfo(const QString& text);

    // The area must detach itself before it is destroyed.
    void attachMessageArea(MessageArea* area);
    void detachMessageArea(MessageArea* area);
    bool hasMessageArea() const { return m_area != nullptr; }

    const MessageHistory& history() const { return m_history; }

signals:
    void changed();
    void historyChanged();

private:
    void deliver(OperatorMessage::Kind kind, const QString& text, const QString& reason = {});

    MessageArea* m_area = nullptr;
    MessageHistory m_history;
};

}  // namespace tagbench::services
