#include "ui/controls/text_metrics.h"

#include <QTextLayout>
#include <cmath>

namespace tagbench {

int textWidth(const QFont& font, const QString& text) {
    // Line breaks count as blanks: the text is measured as the single line it is shown on.
    QString line = text;
    line.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    int width = 0;
    if (textLine.isValid()) {
        textLine.setNumColumns(line.size());
        width = static_cast<int>(std::ceil(textLine.naturalTextWidth()));
    }
    layout.endLayout();
    return width;
}

}  // namespace tagbench
