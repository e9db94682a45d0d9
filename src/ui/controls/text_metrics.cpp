#include "ui/controls/text_metrics.h"

#include <QTextLayout>
#include <cmath>

namespace tagbench::ui {

int textWidth(const QFont& font, const QString& text) {
    // A line break does not start a new line here: the text is measured as the one line shown.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    int width = 0;
    if (textLine.isValid()) {
        textLine.setNumColumns(text.size());
        width = static_cast<int>(std::ceil(textLine.naturalTextWidth()));
    }
    layout.endLayout();
    return width;
}

}  // namespace tagbench::ui
