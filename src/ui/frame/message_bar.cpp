#include "ui/frame/message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "services/frame/snack_bar_state_notifier.h"
#include "ui/controls/plain_label.h"
#include "ui/frame/theme_palette.h"

namespace tagbench::ui {

MessageBar::MessageBar(QWidget* parent, std::chrono::milliseconds displayTime)
    : QFrame(parent), m_label(plainLabel(this)) {
    setAutoFillBackground(true);
    // Messages carry reader and file texts; they are never interpreted as markup.
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_label->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(m_label);

    m_timer.setSingleShot(true);
    m_timer.setInterval(displayTime);
    connect(&m_timer, &QTimer::timeout, this, &MessageBar::finishCurrent);

    if (parent != nullptr) {
        parent->installEventFilter(this);
    }
    hide();
}

MessageBar::~MessageBar() {
    // The QPointer is null if the notifier was destroyed before this bar.
    if (m_notifier) {
        m_notifier->detachMessageArea(this);
    }
}

void MessageBar::attachTo(services::SnackBarStateNotifier* notifier) {
    // A bar serves one notifier at a time; passing null only detaches it.
    if (m_notifier) {
        m_notifier->detachMessageArea(this);
    }
    m_notifier = notifier;
    if (notifier != nullptr) {
        notifier->attachMessageArea(this);
    }
}

void MessageBar::enqueueMessage(const services::OperatorMessage& message) {
    m_queue.push_back(message);
    if (!m_current) {
        showNext();
    }
}

void MessageBar::showNext() {
    if (m_queue.empty()) {
        hide();
        return;
    }
    m_current = std::move(m_queue.front());
    m_queue.pop_front();

    QPalette colours = palette();
    colours.setColor(QPalette::Window, messageBackground(m_current->kind));
    colours.setColor(QPalette::WindowText, messageForeground(m_current->kind));
    setPalette(colours);
    m_label->setText(m_current->text);
    // The height depends on the wrapped text, so this comes after setText.
    placeAtBottom();
    show();
    raise();
    m_timer.start();
    emit messageShown(*m_current);
}

void MessageBar::finishCurrent() {
    if (!m_current) {
        return;
    }
    // Taken out before the reset, so that listeners get the message while currentMessage() is
    // already empty.
    const services::OperatorMessage finished = std::move(*m_current);
    m_current.reset();
    emit messageHidden(finished);
    showNext();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        placeAtBottom();
    }
    return QFrame::eventFilter(watched, event);
}

void MessageBar::placeAtBottom() {
    const QWidget* host = parentWidget();
    if (host == nullptr) {
        return;
    }
    const int width = host->width();
    // The label wraps, so a narrower parent can need a higher bar. With a parent 600 high and a
    // bar 40 high, the top is at 560.
    const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    setGeometry(0, host->height() - height, width, height);
}

}  // namespace tagbench::ui
