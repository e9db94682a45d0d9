/*
 * Shows the message history as read-only text with buttons to copy it and to close the dialog. The
 * notifier owns the history; each historyChanged signal makes refresh load the whole text again
 * and scroll to its end.
 */
#include "ui/main/message_history_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "services/frame/snack_bar_state_notifier.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/scaffold_dialog.h"

namespace tagbench::ui {

MessageHistoryView::MessageHistoryView(services::SnackBarStateNotifier& messages, QWidget* parent)
    : QWidget(parent),
      m_messages(messages),
      m_text(new QPlainTextEdit(this)),
      m_copy(new QPushButton(QStringLiteral("Copy"), this)),
      m_close(new QPushButton(QStringLiteral("Close"), this)) {
    auto* title = plainLabel(QStringLiteral("Messages"), this);
    setAccessibleName(QStringLiteral("Messages"));
    QFont bold = title->font();
    bold.setBold(true);
    // A title font of 10 points becomes 12.5.
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    title->setFont(bold);

    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setPlaceholderText(QStringLiteral("No messages yet."));
    m_text->setMinimumSize(640, 320);
    m_copy->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);

    // Copies from the history itself, so a selection in the text view does not limit what is
    // copied.
    connect(m_copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_messages.history().toText()); });
    connect(m_close, &QPushButton::clicked, this, [this] {
        // The dialog is looked up at the click; outside one the button does nothing.
        if (ScaffoldDialog* dialog = ScaffoldDialog::of(this)) {
            dialog->accept();
        }
    });
    connect(&m_messages, &services::SnackBarStateNotifier::historyChanged, this,
            &MessageHistoryView::refresh);
    refresh();
}

void MessageHistoryView::refresh() {
    // Replaces the whole document, so a selection made by the operator is lost when a message
    // arrives.
    m_text->setPlainText(m_messages.history().toText());
    m_copy->setEnabled(!m_messages.history().isEmpty());
    // Done after the text is set, since the scroll bar's maximum depends on the new content.
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

}  // namespace tagbench::ui
