#pragma once

#include <QMainWindow>

namespace tagbench::ui {

class MessageBar;

// The one window of the program. Its content is set by the application shell; the operator
// message bar lies over the content's bottom edge.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Takes ownership and replaces the previous content.
    void setContentWidget(QWidget* content);

    MessageBar* messageBar() const { return m_messageBar; }

private:
    QWidget* m_host;
    QWidget* m_content;
    MessageBar* m_messageBar;
};

}  // namespace tagbench::ui
