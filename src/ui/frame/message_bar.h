#pragma once

#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <deque>
#include <optional>

#include "services/frame/message_area.h"

class QLabel;

namespace tagbench::services {
class SnackBarStateNotifier;
}  // namespace tagbench::services

namespace tagbench::ui {

// The operator message bar along the bottom edge of its parent, drawn over the content. It shows
// one message at a time for a fixed time and queues the others in order of arrival.
class MessageBar : public QFrame, public services::MessageArea {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDisplayTime{3000};

    explicit MessageBar(QWidget* parent,
                        std::chrono::milliseconds displayTime = kDefaultDisplayTime);
    ~MessageBar() override;

    // Becomes the notifier's message area until this bar is destroyed.
    void attachTo(services::SnackBarStateNotifier* notifier);

    void enqueueMessage(const services::OperatorMessage& message) override;

    const std::optional<services::OperatorMessage>& currentMessage() const { return m_current; }
    std::size_t queuedCount() const { return m_queue.size(); }

signals:
    void messageShown(const tagbench::services::OperatorMessage& message);
    void messageHidden(const tagbench::services::OperatorMessage& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNext();
    void finishCurrent();
    void placeAtBottom();

    QLabel* m_label;
    QTimer m_timer;
    std::deque<services::OperatorMessage> m_queue;
    std::optional<services::OperatorMessage> m_current;
    QPointer<services::SnackBarStateNotifier> m_notifier;
};

}  // namespace tagbench::ui
