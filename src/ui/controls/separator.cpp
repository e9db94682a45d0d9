/*
 * Builds a ready-styled QFrame, which the given parent, if there is one, owns and deletes.
 */
#include "ui/controls/separator.h"

#include <QFrame>

namespace tagbench::ui {

QFrame* horizontalSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace tagbench::ui
