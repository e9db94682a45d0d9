#include <QApplication>

#include "ui/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    tagbench::MainWindow window;
    window.show();
    return app.exec();
}
