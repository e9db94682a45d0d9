#pragma once

#include <QScrollArea>

class QLabel;

namespace tagbench::ui {

class MemoryGridView;

// The outcome of a read: selectable text on as many lines as it has, scrolling sideways when a
// line is wider than the screen.
class ResultView : public QScrollArea {
    Q_OBJECT
public:
    explicit ResultView(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

private:
    QLabel* m_label;
};

// Shows data read from `startAddress` in the grid, and any other text (a message, the data of
// several tags) as the result text, which always holds `text`.
void showReadResult(ResultView* result, MemoryGridView* grid, const QString& text,
                    qint64 startAddress);

}  // namespace tagbench::ui
