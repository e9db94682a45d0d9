#pragma once

#include <QColor>
#include <QPalette>

#include "services/frame/message_area.h"

namespace tagbench::ui {

QPalette lightPalette();
QPalette darkPalette();
inline QPalette themePalette(bool dark) {
    return dark ? darkPalette() : lightPalette();
}

// A palette is dark when its text is lighter than its background.
bool isDarkPalette(const QPalette& palette);

// The light red of error and warning elements; the same in both themes.
QColor errorColour();

QColor messageBackground(services::OperatorMessage::Kind kind);
QColor messageForeground(services::OperatorMessage::Kind kind);

}  // namespace tagbench::ui
