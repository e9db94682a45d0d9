#include "ui/tag_operations/result_view.h"

#include <QLabel>
#include <QScrollBar>

#include "ui/controls/plain_label.h"
#include "ui/widgets/memory_grid_view.h"

namespace tagbench::ui {

ResultView::ResultView(QWidget* parent) : QScrollArea(parent), m_label(plainLabel(this)) {
    setAccessibleName(QStringLiteral("Result"));
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(m_label);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The text is the stop for the keys (selecting, copying), once there is one; the frame
    // around it took Tab and kept it.
    setFocusPolicy(Qt::NoFocus);
    m_label->setFocusPolicy(Qt::NoFocus);
}

QString ResultView::text() const {
    return m_label->text();
}

void ResultView::setText(const QString& text) {
    m_label->setText(text);
    m_label->setFocusPolicy(text.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    // Tall enough for every line plus a horizontal scroll bar, so only sideways scrolling is left.
    const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    setMinimumHeight(lines * m_label->fontMetrics().lineSpacing() +
                     horizontalScrollBar()->sizeHint().height() + 4);
}

void showReadResult(ResultView* result, MemoryGridView* grid, const QString& text,
                    qint64 startAddress) {
    result->setText(text);
    result->setVisible(!grid->showHex(text, startAddress));
}

}  // namespace tagbench::ui
