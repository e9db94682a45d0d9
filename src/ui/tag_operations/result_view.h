#pragma once

#include <QScrollArea>

class QLabel;

namespace tagbench::ui {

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

}  // namespace tagbench::ui
