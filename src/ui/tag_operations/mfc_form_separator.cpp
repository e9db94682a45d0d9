/*
 * Creates a sunken horizontal line as a child of the given parent widget.
 */
#include "ui/tag_operations/mfc_form_separator.h"

#include <QFrame>

namespace tagbench {

QFrame* formSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace tagbench
