#pragma once

#include <QMainWindow>

namespace tagbench {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace tagbench
