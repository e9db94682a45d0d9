#pragma once

#include <QWidget>

namespace tagbench::ui {

// A round lamp that flashes with the locate rhythm: lit in the palette's highlight colour, a
// faint ring while dark.
class LocatePulse : public QWidget {
    Q_OBJECT
public:
    explicit LocatePulse(QWidget* parent = nullptr);

    void setLit(bool lit);
    bool isLit() const { return m_lit; }

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kSize = 22;
    bool m_lit = false;
};

}  // namespace tagbench::ui
