#pragma once

class QFrame;
class QWidget;

namespace tagbench {

// The horizontal line between the groups of rows of the Mifare Classic and NTAG forms.
QFrame* formSeparator(QWidget* parent);

}  // namespace tagbench
