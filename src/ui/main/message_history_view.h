#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace tagbench::services {
class SnackBarStateNotifier;
}  // namespace tagbench::services

namespace tagbench::ui {

// The operator messages of this session with their times, newest at the bottom, as text that
// can be selected or copied whole. Follows new messages while it is open.
class MessageHistoryView : public QWidget {
    Q_OBJECT
public:
    explicit MessageHistoryView(services::SnackBarStateNotifier& messages,
                                QWidget* parent = nullptr);

    QPlainTextEdit* textView() const { return m_text; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* closeButton() const { return m_close; }

private:
    void refresh();

    services::SnackBarStateNotifier& m_messages;
    QPlainTextEdit* m_text;
    QPushButton* m_copy;
    QPushButton* m_close;
};

}  // namespace tagbench::ui
