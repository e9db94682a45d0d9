#pragma once

#include <QList>
#include <QPalette>
#include <QString>
#include <QWidget>

class QPainter;

namespace tagbench::ui {

// One piece of a text to show, highlighted where it matches a search pattern.
struct TextRun {
    QString text;
    bool highlighted;

    bool operator==(const TextRun&) const = default;
};

// Splits the text into runs: from left to right, every case-insensitive occurrence of the
// pattern becomes a highlighted run, the text between occurrences plain runs. The text keeps its
// own case. An empty pattern gives the whole text as one plain run; an empty text no runs.
QList<TextRun> highlightRuns(const QString& text, const QString& pattern);

// Paints the text on one line in the rectangle, cut with an ellipsis when too long (at the end, or
// in the middle with Qt::ElideMiddle), the matches of the pattern in black on yellow and the rest
// in the palette's text colour.
void paintHighlightedText(QPainter* painter, const QRect& rect, const QString& text,
                          const QString& pattern, const QPalette& palette,
                          Qt::TextElideMode mode = Qt::ElideRight);

// A one-line text with the matches of a search pattern highlighted.
class TextHighlighter : public QWidget {
    Q_OBJECT
public:
    explicit TextHighlighter(const QString& text = {}, const QString& pattern = {},
                             QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QString pattern() const { return m_pattern; }
    void setPattern(const QString& pattern);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_pattern;
};

}  // namespace tagbench::ui
