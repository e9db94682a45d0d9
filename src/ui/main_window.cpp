#include "ui/main_window.h"

#include <QVBoxLayout>

#include "services/frame/application_title.h"
#include "ui/frame/message_bar.h"

namespace tagbench::ui {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      m_host(new QWidget(this)),
      m_content(new QWidget(m_host)),
      m_messageBar(new MessageBar(m_host)) {
    setWindowTitle(QString::fromUtf8(services::kApplicationTitle));
    setMinimumSize(550, 600);
    resize(1050, 650);

    auto* layout = new QVBoxLayout(m_host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    setCentralWidget(m_host);
}

void MainWindow::setContentWidget(QWidget* content) {
    if (content == nullptr || content == m_content) {
        return;
    }
    // The layout hands back the item that held the old content; it is ours to delete.
    delete m_host->layout()->replaceWidget(m_content, content);
    delete m_content;
    m_content = content;
    m_messageBar->raise();
}

}  // namespace tagbench::ui
