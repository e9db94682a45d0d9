#pragma once

#include <QPushButton>

namespace tagbench::ui {

// A button for an irreversible action: white bold label on light red.
class WarningButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr QRgb kBackground = qRgb(255, 102, 122);

    explicit WarningButton(const QString& text, QWidget* parent = nullptr);
};

}  // namespace tagbench::ui
