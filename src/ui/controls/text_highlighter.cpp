#include "ui/controls/text_highlighter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "ui/controls/text_metrics.h"

namespace tagbench::ui {

QList<TextRun> highlightRuns(const QString& text, const QString& pattern) {
    QList<TextRun> runs;
    if (text.isEmpty()) {
        return runs;
    }
    // An empty pattern is found at every position with length 0, so the loop below would not
    // advance.
    if (pattern.isEmpty()) {
        runs.append({text, false});
        return runs;
    }
    // Comparing case-insensitively in place (rather than on lower-cased copies) keeps the
    // positions valid for characters whose lower case is longer than the character itself.
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype match = text.indexOf(pattern, pos, Qt::CaseInsensitive);
        if (match < 0) {
            break;
        }
        // Adjacent matches get no empty plain run between them: "xAbab" with pattern "ab" gives
        // "x" plain, then "Ab" and "ab" highlighted, and pos ends at 5, so no tail is added
        // either.
        if (match > pos) {
            runs.append({text.mid(pos, match - pos), false});
        }
        runs.append({text.mid(match, pattern.size()), true});
        pos = match + pattern.size();
    }
    if (pos < text.size()) {
        runs.append({text.mid(pos), false});
    }
    return runs;
}

void paintHighlightedText(QPainter* painter, const QRect& rect, const QString& text,
                          const QString& pattern, const QPalette& palette, Qt::TextElideMode mode) {
    const QFontMetrics metrics(painter->font());
    const QString elided = metrics.elidedText(text, mode, rect.width());
    const QChar ellipsis(0x2026);
    const bool cut = elided != text;
    // What shows of the text: its first `head` characters, the ellipsis where it was cut, and its
    // last `tail` characters.
    qsizetype head = text.size();
    qsizetype tail = 0;
    if (cut) {
        head = 0;
        while (head < elided.size() && head < text.size() && elided[head] == text[head]) {
            ++head;
        }
        head = std::min(head, std::max<qsizetype>(0, elided.size() - 1));
        tail = std::max<qsizetype>(0, elided.size() - head - 1);
    }

    painter->save();
    painter->setClipRect(rect);
    const QColor plain = palette.color(QPalette::Text);
    const QList<TextRun> runs = highlightRuns(text, pattern);
    qreal x = rect.left();
    const auto paintPart = [&](qsizetype from, qsizetype to) {
        qsizetype offset = 0;
        for (const TextRun& run : runs) {
            const qsizetype runStart = offset;
            offset += run.text.size();
            const qsizetype start = std::max(from, runStart);
            const qsizetype end = std::min(to, offset);
            if (start >= end) {
                continue;
            }
            const QString part = run.text.mid(start - runStart, end - start);
            const int width = textWidth(painter->font(), part);
            const QRectF box(x, rect.top(), width, rect.height());
            if (run.highlighted) {
                painter->fillRect(box, Qt::yellow);
                painter->setPen(Qt::black);
            } else {
                painter->setPen(plain);
            }
            painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
            x += width;
        }
    };
    paintPart(0, head);
    if (cut) {
        const int width = metrics.horizontalAdvance(ellipsis);
        painter->setPen(plain);
        painter->drawText(QRectF(x, rect.top(), width, rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ellipsis);
        x += width;
    }
    paintPart(text.size() - tail, text.size());
    painter->restore();
}

TextHighlighter::TextHighlighter(const QString& text, const QString& pattern, QWidget* parent)
    : QWidget(parent), m_text(text), m_pattern(pattern) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextHighlighter::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    updateGeometry();
    update();
}

void TextHighlighter::setPattern(const QString& pattern) {
    if (pattern == m_pattern) {
        return;
    }
    m_pattern = pattern;
    // The size hint measures the text alone, so a new pattern needs a repaint but no new layout.
    update();
}

QSize TextHighlighter::sizeHint() const {
    return {textWidth(font(), m_text), fontMetrics().height()};
}

QSize TextHighlighter::minimumSizeHint() const {
    // Width 0 lets a layout squeeze the widget below its text, which is then elided.
    return {0, fontMetrics().height()};
}

void TextHighlighter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPalette shown = palette();
    // The paint function takes its plain colour from the Text role, while this widget stands on a
    // window background.
    shown.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    paintHighlightedText(&painter, rect(), m_text, m_pattern, shown);
}

}  // namespace tagbench::ui
