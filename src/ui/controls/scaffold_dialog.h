#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorotask.h>

namespace tagbench::ui {

// A modal dialog drawn inside the context's window: a dimmed backdrop over the whole window with
// the content in the middle, both child widgets of the window. It looks the same with or without
// a compositor and moves with the window. A click on the backdrop (outside the content) or Escape
// closes it as rejected; Tab stays inside it, and the focus cannot leave it for the window behind;
// Enter presses its default button. Without a context, or over a window that is not shown, it is
// a dialog window of its own.
class ScaffoldDialog : public QDialog {
    Q_OBJECT
public:
    // Takes ownership of the content.
    ScaffoldDialog(QWidget* context, QWidget* content);
    ~ScaffoldDialog() override;

    // The dialog a content widget lives in, or nullptr.
    static ScaffoldDialog* of(QWidget* inside);
    // The topmost dialog shown over the window of `inside`, or nullptr.
    static ScaffoldDialog* shownOver(const QWidget* inside);

    QWidget* content() const { return m_content; }
    // The content's frame, the part of the dialog that does not close it when clicked.
    QWidget* card() const { return m_card; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void coverWindow();
    void focusFirstField();
    void keepFocus(QWidget* old, QWidget* now);
    QList<QWidget*> tabChain() const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focusBefore;
    QPushButton* defaultButtonFor(const QWidget* focus) const;

    QList<QPointer<QPushButton>> m_defaultButtons;
    QWidget* m_card;
    QWidget* m_content;
    bool m_pressedOutside = false;
    QMetaObject::Connection m_focusWatch;
};

// Shows the content in a ScaffoldDialog over the context's window. Result: the code the dialog
// was closed with (QDialog::Rejected for a click outside or Escape).
QCoro::Task<int> showScaffoldDialog(QWidget* context, QWidget* child);

}  // namespace tagbench::ui
