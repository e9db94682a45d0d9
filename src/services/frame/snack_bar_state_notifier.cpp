#include "services/frame/snack_bar_state_notifier.h"

#include <QLoggingCategory>

namespace tagbench::services {

namespace {
Q_LOGGING_CATEGORY(lcSnackBar, "tagbench.frame")
}

void SnackBarStateNotifier::showError(const QString& text, const QString& reason) {
    deliver(OperatorMessage::Kind::error, text, reason);
}

void SnackBarStateNotifier::showInfo(const QString& text) {
    deliver(OperatorMessage::Kind::info, text);
}

void SnackBarStateNotifier::attachMessageArea(MessageArea* area) {
    if (m_area == area) {
        return;
    }
    // An area attached earlier is replaced without being told.
    m_area = area;
    emit changed();
}

void SnackBarStateNotifier::detachMessageArea(MessageArea* area) {
    // Only the area now attached can detach, so a late call from one already replaced leaves its
    // successor in place.
    if (m_area != area || area == nullptr) {
        return;
    }
    m_area = nullptr;
    emit changed();
}

void SnackBarStateNotifier::deliver(OperatorMessage::Kind kind, const QString& text,
                                    const QString& reason) {
    m_history.record(OperatorMessage{kind, text}, QDateTime::currentDateTime(), reason);
    emit historyChanged();
    if (m_area == nullptr) {
        qCDebug(lcSnackBar).noquote() << "No message area yet, dropped:" << text;
        return;
    }
    m_area->enqueueMessage(OperatorMessage{kind, text});
}

}  // namespace tagbench::services
