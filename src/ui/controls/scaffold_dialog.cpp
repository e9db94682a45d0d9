#include "ui/controls/scaffold_dialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "rfid/signal_or_end.h"
#include "ui/controls/drop_down_names.h"
#include "ui/controls/tab_order.h"

namespace tagbench::ui {

namespace {

// How much the backdrop darkens the window behind a dialog.
constexpr int kBackdropAlpha = 110;

bool isTextField(const QWidget* widget) {
    const auto* line = qobject_cast<const QLineEdit*>(widget);
    return (line != nullptr && !line->isReadOnly()) ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

}  // namespace

ScaffoldDialog::ScaffoldDialog(QWidget* context, QWidget* content)
    : QDialog(context ? context->window() : nullptr),
      m_window(context ? context->window() : nullptr),
      m_card(new QFrame(this)),
      m_content(content) {
    installDropDownNames();
    if (m_window && m_window->isVisible()) {
        // A child of the window, not a window of its own: no compositor is needed for the
        // backdrop, and the window manager never places it apart from the window.
        setWindowFlags(Qt::Widget);
        m_window->installEventFilter(this);
        m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &ScaffoldDialog::keepFocus);
    } else {
        // Over a window nobody sees, an overlay could not be seen either.
        setModal(true);
    }

    auto* frame = static_cast<QFrame*>(m_card);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Window);
    auto* cardLayout = new QVBoxLayout(frame);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(content);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_card, 0, 0, Qt::AlignCenter);

    orderTabsAsLaidOut(content);
    // The content's default buttons, kept here: a push button inside a dialog that is not a
    // window of its own drops its default mark once it has had the focus.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->isDefault()) {
            m_defaultButtons.append(button);
        }
    }
    coverWindow();
}

ScaffoldDialog::~ScaffoldDialog() {
    // The focus moves while the widgets below are destroyed; this part is gone by then.
    disconnect(m_focusWatch);
}

ScaffoldDialog* ScaffoldDialog::of(QWidget* inside) {
    for (QWidget* widget = inside; widget != nullptr; widget = widget->parentWidget()) {
        if (auto* dialog = qobject_cast<ScaffoldDialog*>(widget)) {
            return dialog;
        }
    }
    return nullptr;
}

ScaffoldDialog* ScaffoldDialog::shownOver(const QWidget* inside) {
    if (inside == nullptr) {
        return nullptr;
    }
    // Children are kept in stacking order: the last shown one is on top.
    const QObjectList& children = inside->window()->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* dialog = qobject_cast<ScaffoldDialog*>(*it);
        if (dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

void ScaffoldDialog::coverWindow() {
    if (!isWindow()) {
        setGeometry(m_window->rect());
    } else {
        resize(m_card->sizeHint().grownBy(QMargins(40, 40, 40, 40)));
    }
}

bool ScaffoldDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize) {
        coverWindow();
    }
    return QDialog::eventFilter(watched, event);
}

QList<QWidget*> ScaffoldDialog::tabChain() const {
    QList<QWidget*> chain;
    // The window's focus chain is a ring; the guard only protects against a broken one.
    int guard = 100000;
    for (QWidget* widget = nextInFocusChain(); widget != nullptr && widget != this && guard > 0;
         widget = widget->nextInFocusChain(), --guard) {
        if (isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->focusProxy() == nullptr) {
            chain.append(widget);
        }
    }
    return chain;
}

bool ScaffoldDialog::focusNextPrevChild(bool next) {
    if (isWindow()) {
        return QDialog::focusNextPrevChild(next);
    }
    // Tab and Backtab go round the dialog's own fields, never into the window behind it.
    const QList<QWidget*> chain = tabChain();
    if (chain.isEmpty()) {
        return true;
    }
    const QWidget* current = QApplication::focusWidget();
    qsizetype index = -1;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        if (chain[i] == current || chain[i]->isAncestorOf(current)) {
            index = i;
            break;
        }
    }
    const qsizetype count = chain.size();
    const qsizetype target =
        index < 0 ? (next ? 0 : count - 1) : (index + (next ? 1 : count - 1)) % count;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ScaffoldDialog::keepFocus(QWidget* old, QWidget* now) {
    // Modal: while it is the topmost dialog over the window, nothing behind it takes the focus (a
    // window key that focuses a field, a widget that grabs the focus when it is shown).
    if (!isVisible() || now == nullptr || now->window() != m_window || isAncestorOf(now) ||
        shownOver(m_window) != this) {
        return;
    }
    if (old != nullptr && isAncestorOf(old) && old->isVisible() && old->isEnabled()) {
        old->setFocus(Qt::OtherFocusReason);
    } else {
        focusFirstField();
    }
}

void ScaffoldDialog::focusFirstField() {
    const QList<QWidget*> chain = tabChain();
    QWidget* first = nullptr;
    for (QWidget* widget : chain) {
        if (isTextField(widget)) {
            first = widget;
            break;
        }
    }
    if (first == nullptr && !chain.isEmpty()) {
        first = chain.first();
    }
    // With nothing to focus the dialog itself takes the keys, so that Escape still closes it.
    (first != nullptr ? first : this)->setFocus(Qt::TabFocusReason);
}

void ScaffoldDialog::showEvent(QShowEvent* event) {
    // A screen reader names the dialog as its content is named, or by the dialog's title.
    const QString contentName = m_content ? m_content->accessibleName() : QString();
    setAccessibleName(contentName.isEmpty() ? windowTitle() : contentName);
    coverWindow();
    if (!isWindow()) {
        raise();
        m_focusBefore = m_window->focusWidget();
    }
    QDialog::showEvent(event);
    focusFirstField();
}

void ScaffoldDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled()) {
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    }
}

namespace {

// How many parents lie between `widget` and the nearest of its ancestors that also holds
// `focus`; large when they share none.
int distanceToFocus(const QWidget* widget, const QWidget* focus) {
    int distance = 0;
    for (const QWidget* ancestor = widget; ancestor != nullptr;
         ancestor = ancestor->parentWidget(), ++distance) {
        if (focus != nullptr && (ancestor == focus || ancestor->isAncestorOf(focus))) {
            return distance;
        }
    }
    return std::numeric_limits<int>::max();
}

// False when the widget, or one of its ancestors below `top`, lies wholly outside its parent:
// a page slid away, not a button scrolled out of a page that is shown.
bool onShownPage(const QWidget* widget, const QWidget* top) {
    for (const QWidget* w = widget; w != nullptr && w != top; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (parent != nullptr && !w->geometry().intersects(parent->rect())) {
            return false;
        }
    }
    return true;
}

}  // namespace

QPushButton* ScaffoldDialog::defaultButtonFor(const QWidget* focus) const {
    // Content with several pages (tabs) has a default button on each: only those of the page
    // shown count, and of those the one that shares the closest part of the content with the
    // focus.
    QPushButton* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (const QPointer<QPushButton>& button : std::as_const(m_defaultButtons)) {
        if (!button || !button->isVisible() || !onShownPage(button, this)) {
            continue;
        }
        const int distance = distanceToFocus(button, focus);
        if (best == nullptr || distance < bestDistance) {
            best = button;
            bestDistance = distance;
        }
    }
    return best;
}

void ScaffoldDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (enter && plain) {
        // A focused button took its own Enter already; here it reaches the default button.
        if (QPushButton* button = defaultButtonFor(QApplication::focusWidget())) {
            if (button->isEnabled()) {
                button->click();
            }
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void ScaffoldDialog::paintEvent(QPaintEvent* event) {
    if (isWindow()) {
        QDialog::paintEvent(event);
        return;
    }
    QColor backdrop = palette().color(QPalette::Shadow);
    backdrop.setAlpha(kBackdropAlpha);
    QPainter(this).fillRect(rect(), backdrop);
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
    auto finished = rfid::signalOrEnd(dialog.data(), &QDialog::finished);
    dialog->open();
    const auto answer = co_await std::move(finished);
    if (!answer) {
        co_return QDialog::Rejected;  // gone with its context
    }
    if (dialog) {
        dialog->deleteLater();
    }
    co_return std::get<0>(*answer);
}

}  // namespace tagbench::ui
