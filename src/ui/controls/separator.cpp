#include "ui/controls/separator.h"

#include <QFrame>

namespace tagbench {

QFrame* horizontalSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace tagbench
