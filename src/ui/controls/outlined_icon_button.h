#pragma once

#include <QToolButton>
#include <functional>

namespace tagbench::ui {

// A round button of 40 x 40 with a thin outline and its icon at size 20 in the text colour.
// Without a press handler the button is disabled.
class OutlinedIconButton : public QToolButton {
    Q_OBJECT
public:
    OutlinedIconButton(const QIcon& icon, const QString& tooltip, std::function<void()> onPressed,
                       QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onPressed;
};

}  // namespace tagbench::ui
