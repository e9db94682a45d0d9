#include "ui/controls/scaffold_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tagbench {

ScaffoldDialog::ScaffoldDialog(QWidget* context, QWidget* content)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      m_window(context ? context->window() : nullptr),
      m_card(new QFrame(this)),
      m_content(content) {
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);

    auto* frame = static_cast<QFrame*>(m_card);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Window);
    auto* cardLayout = new QVBoxLayout(frame);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(content);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_card, 0, 0, Qt::AlignCenter);
    coverWindow();
}

ScaffoldDialog* ScaffoldDialog::of(QWidget* inside) {
    for (QWidget* widget = inside; widget != nullptr; widget = widget->parentWidget()) {
        if (auto* dialog = qobject_cast<ScaffoldDialog*>(widget)) {
            return dialog;
        }
    }
    return nullptr;
}

void ScaffoldDialog::coverWindow() {
    if (m_window) {
        setGeometry(m_window->geometry());
    } else {
        resize(m_card->sizeHint().grownBy(QMargins(40, 40, 40, 40)));
    }
}

void ScaffoldDialog::showEvent(QShowEvent* event) {
    coverWindow();
    QDialog::showEvent(event);
}

void ScaffoldDialog::mousePressEvent(QMouseEvent* event) {
    // Clicks on the content that no child took arrive here too; only the area around it closes.
    m_pressedOutside = event->button() == Qt::LeftButton &&
                       !m_card->geometry().contains(event->position().toPoint());
    event->accept();
}

void ScaffoldDialog::mouseReleaseEvent(QMouseEvent* event) {
    const bool close = m_pressedOutside && event->button() == Qt::LeftButton &&
                       !m_card->geometry().contains(event->position().toPoint());
    m_pressedOutside = false;
    event->accept();
    if (close) {
        reject();
    }
}

QCoro::Task<int> showScaffoldDialog(QWidget* context, QWidget* child) {
    QPointer<ScaffoldDialog> dialog = new ScaffoldDialog(context, child);
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    dialog->open();
    const int result = co_await std::move(finished);
    if (dialog) {
        dialog->deleteLater();
    }
    co_return result;
}

}  // namespace tagbench
