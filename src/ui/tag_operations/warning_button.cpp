/*
 * Styles a push button through a style sheet filled in with the header's background colour.
 */
#include "ui/tag_operations/warning_button.h"

#include <QColor>

namespace tagbench::ui {

WarningButton::WarningButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // The name() call yields #ff667a for kBackground. The disabled rule changes only the text, to
    // partly transparent white.
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; "
                                 "font-weight: bold; border-radius: 4px; padding: 6px 12px; }"
                                 "QPushButton:disabled { color: rgba(255, 255, 255, 150); }")
                      .arg(QColor(kBackground).name()));
}

}  // namespace tagbench::ui
