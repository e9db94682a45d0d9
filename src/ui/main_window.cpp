#include "ui/main_window.h"

namespace tagbench {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("TagBench 3"));
    setMinimumSize(550, 600);
    resize(1050, 650);
}

}  // namespace tagbench
