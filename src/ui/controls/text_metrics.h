#pragma once

#include <QFont>
#include <QString>

namespace tagbench::ui {

// The width of the text laid out on one line, left to right, without a width limit,
// line breaks included. Used to size table columns and labels to their content.
int textWidth(const QFont& font, const QString& text);

}  // namespace tagbench::ui
