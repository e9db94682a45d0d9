#pragma once

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace tagbench {

// A modal dialog over the whole window: its content sits in the middle on a transparent area, and
// a click on that area (outside the content) or Escape closes it as rejected.
class ScaffoldDialog : public QDialog {
    Q_OBJECT
public:
    // Takes ownership of the content.
    ScaffoldDialog(QWidget* context, QWidget* content);

    // The dialog a content widget lives in, or nullptr.
    static ScaffoldDialog* of(QWidget* inside);

    QWidget* content() const { return m_content; }
    // The content's frame, the part of the dialog that does not close it when clicked.
    QWidget* card() const { return m_card; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void coverWindow();

    QPointer<QWidget> m_window;
    QWidget* m_card;
    QWidget* m_content;
    bool m_pressedOutside = false;
};

// Shows the content in a ScaffoldDialog over the context's window. Result: the code the dialog
// was closed with (QDialog::Rejected for a click outside or Escape).
QCoro::Task<int> showScaffoldDialog(QWidget* context, QWidget* child);

}  // namespace tagbench
