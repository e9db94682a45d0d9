#pragma once

#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorotask.h>

namespace tagbench::services {
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

// "Tag Operations": opens the tag operations dialog for the selected row. Enabled while a reader
// is connected and a row is selected. Pressing it prepares an HF reader for the tag, shows the
// screens that fit the reader and the tag, undoes the preparation once the dialog is closed and
// clears the selection, so the next operation needs a fresh choice of tag.
class TagOperationPopupButton : public QPushButton {
    Q_OBJECT
public:
    explicit TagOperationPopupButton(services::ServiceRegistry& services,
                                     QWidget* parent = nullptr);

    // The whole sequence of one press; ends when the dialog is closed and the reader restored.
    QCoro::Task<void> openTagOperations();

private:
    void refresh();
    QCoro::Task<void> showScreens();
    // The screens, unless the button went away while the preparation waited for the reader.
    static QCoro::Task<void> showScreensIfAlive(QPointer<TagOperationPopupButton> button);

    services::ServiceRegistry& m_services;
    // A second press while one sequence runs would interleave two preparations of the reader.
    bool m_running = false;
};

}  // namespace tagbench::ui
