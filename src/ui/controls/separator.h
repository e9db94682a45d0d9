#pragma once

class QFrame;
class QWidget;

namespace tagbench::ui {

// A sunken horizontal line between groups of rows of a form.
QFrame* horizontalSeparator(QWidget* parent = nullptr);

}  // namespace tagbench::ui
