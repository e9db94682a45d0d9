#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QPushButton;

namespace tagbench::services {
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

// "Save profile" and "Load profile" of the configuration dialog: the connected reader's settings
// to a file, or a file's settings onto the reader after the operator has seen what changes.
class ReaderProfileButtons : public QWidget {
    Q_OBJECT
public:
    // Asks for the file to write (forSaving) or to read; nothing when the operator cancels.
    using PickFile = std::function<QCoro::Task<std::optional<QString>>(
        QWidget* context, QString initialFolder, bool forSaving)>;

    explicit ReaderProfileButtons(services::ServiceRegistry& services, QWidget* parent = nullptr);

    void setFilePicker(PickFile pick) { m_pickFile = std::move(pick); }

    QCoro::Task<void> saveProfile();
    QCoro::Task<void> loadProfile();

    QPushButton* saveButton() const { return m_save; }
    QPushButton* loadButton() const { return m_load; }

    // The platform file dialog.
    static QCoro::Task<std::optional<QString>> pickWithDialog(QWidget* context,
                                                              QString initialFolder,
                                                              bool forSaving);

signals:
    // The reader took the profile: the values a dialog shows are outdated.
    void profileLoaded();

private:
    QCoro::Task<std::optional<QString>> pick(bool forSaving);

    services::ServiceRegistry& m_services;
    PickFile m_pickFile = &ReaderProfileButtons::pickWithDialog;
    QPushButton* m_save;
    QPushButton* m_load;
};

}  // namespace tagbench::ui
