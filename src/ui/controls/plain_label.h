#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tagbench::ui {

// A label that shows its text as it stands. Every label of the program is made here: names,
// versions, EPCs, error texts and file names come from readers and files, and a label left to
// guess its format renders a text that starts like markup (bold, images read from local files).
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
QLabel* plainLabel(QWidget* parent);

}  // namespace tagbench::ui
