#pragma once

#include <QLayout>
#include <QList>

namespace tagbench::ui {

// Lays its items out in rows, left to right, starting a new row when the next item would not fit.
// Each row is placed at the start or the end of the width, or spread with equal space around its
// items.
//
// Widgets added while the layout's widget is shown are shown one by one from the event loop, and
// Qt lays their parent out again for each of them: n new widgets would cost n passes over n items.
// So while such a batch arrives the layout stands aside, and lays everything out once after it.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    enum class RowAlignment { start, end, spaceEvenly };

    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8,
                        int verticalSpacing = 8, RowAlignment alignment = RowAlignment::start);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

protected:
    void customEvent(QEvent* event) override;

private:
    // Holds the passes back until the widgets added in this turn of the event loop are shown.
    void deferWhileShown();

    // Places the items (when `apply`) and returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
    RowAlignment m_alignment;
    bool m_deferred = false;
};

}  // namespace tagbench::ui
