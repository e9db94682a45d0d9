#pragma once

class QWidget;

namespace tagbench::ui {

// Makes Tab visit the focusable widgets under `root` in the order their layouts place them
// (top to bottom in a form, left to right in a row), whatever order they were created in.
// Widgets outside any layout (the pages of a tab view, a scroll area's content) are taken in the
// order of their parent's children.
void orderTabsAsLaidOut(QWidget* root);

}  // namespace tagbench::ui
