/*
 * Two buttons that store the reader's settings in a file and bring them back. Both paths first ask
 * for a file through pick, then work on the configuration the service holds, not on edits still
 * pending in a dialog. Loading works out the differences between file and reader, has them
 * confirmed, and only then writes to the reader. saveProfile and loadProfile may outlive the
 * widget, so they fetch the services before the first wait and check a QPointer before using the
 * widget again.
 */
#include "ui/config/reader_profile_buttons.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "services/config/reader_config_notifier.h"
#include "services/config/reader_profile.h"
#include "services/connection/device_info_notifier.h"
#include "services/frame/application_directory_notifier.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/service_registry.h"
#include "ui/controls/file_dialog_answer.h"
#include "ui/controls/question_dialog.h"

namespace tagbench::ui {

namespace {

// One line per difference after the heading: a setting Power going from 20 to 25 reads "Power:
// 20", an arrow and "25". A current value that is empty shows as (unknown).
QString differencesText(const QList<services::ProfileDifference>& differences) {
    QString text = QStringLiteral("Loading the profile changes:");
    for (const services::ProfileDifference& difference : differences) {
        text += u'\n' + difference.name + QStringLiteral(": ") +
                (difference.current.isEmpty() ? QStringLiteral("(unknown)") : difference.current) +
                QStringLiteral(" \u2192 ") + difference.profile;
    }
    return text;
}

}  // namespace

ReaderProfileButtons::ReaderProfileButtons(services::ServiceRegistry& services, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_save(new QPushButton(QStringLiteral("Save profile"), this)),
      m_load(new QPushButton(QStringLiteral("Load profile"), this)) {
    m_save->setToolTip(QStringLiteral("Save the reader's settings to a file"));
    m_load->setToolTip(QStringLiteral("Load settings from a file onto the reader"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_save);
    layout->addWidget(m_load);
    connect(m_save, &QPushButton::clicked, this, [this] {
        rfid::startDetached(saveProfile(), QStringLiteral("saving a reader profile"));
    });
    connect(m_load, &QPushButton::clicked, this, [this] {
        rfid::startDetached(loadProfile(), QStringLiteral("loading a reader profile"));
    });
}

QCoro::Task<std::optional<QString>> ReaderProfileButtons::pick(bool forSaving) {
    QPointer<ReaderProfileButtons> self(this);
    // Copied into the coroutine, so the call below does not depend on the member after the wait.
    const PickFile pickFile = m_pickFile;
    QString folder;
    if (services::ApplicationDirectoryNotifier* directory =
            m_services.applicationDirectoryProvider()) {
        folder = co_await directory->getApplicationDirectory();
    }
    if (!self) {
        co_return std::nullopt;
    }
    co_return co_await pickFile(self, folder, forSaving);
}

QCoro::Task<void> ReaderProfileButtons::saveProfile() {
    QPointer<ReaderProfileButtons> self(this);
    services::SnackBarStateNotifier* messages = m_services.snackBarProvider();
    services::ReaderConfigNotifier* config = m_services.readerConfigProvider();
    services::DeviceInfoNotifier* device = m_services.deviceInfoProvider();
    const std::optional<QString> path = co_await pick(true);
    if (!path || !self) {
        co_return;
    }
    // Read after the file was chosen, so the profile holds the settings as they are then and not
    // as they were at the click.
    const std::optional<rfid::ConfigElementList> elements = config->config();
    if (!elements) {
        messages->showError(QStringLiteral("The reader has no settings to save"));
        co_return;
    }
    try {
        services::ReaderProfile::capture(device->deviceInfo(), *elements).writeFile(*path);
        messages->showInfo(QStringLiteral("Profile saved to ") + *path);
    } catch (const services::ReaderProfileError& e) {
        messages->showError(e.message());
    }
}

QCoro::Task<void> ReaderProfileButtons::loadProfile() {
    QPointer<ReaderProfileButtons> self(this);
    services::SnackBarStateNotifier* messages = m_services.snackBarProvider();
    services::ReaderConfigNotifier* config = m_services.readerConfigProvider();
    services::DeviceInfoNotifier* device = m_services.deviceInfoProvider();
    const std::optional<QString> path = co_await pick(false);
    if (!path || !self) {
        co_return;
    }
    services::ProfilePlan plan;
    try {
        // An unknown hardware name or configuration is passed as empty. Reading and planning share
        // one handler, so a profile error from either ends the load before anything is written to
        // the reader.
        plan = services::planProfile(services::ReaderProfile::readFile(*path),
                                     device->deviceInfo().hardwareName.value_or(QString()),
                                     config->config().value_or(rfid::ConfigElementList()));
    } catch (const services::ReaderProfileError& e) {
        messages->showError(e.message());
        co_return;
    }
    // Without differences nothing is written and profileLoaded is not emitted, so an open dialog
    // keeps its edits.
    if (plan.differences.isEmpty()) {
        messages->showInfo(QStringLiteral("The reader already has the settings of this profile"));
        co_return;
    }
    // Lives in the coroutine frame, so the reference in the button's callback stays valid while
    // the question is open. Only the Load profile action sets it; otherwise it stays false and the
    // load ends.
    bool confirmed = false;
    co_await showQuestionDialog(
        self, PressAction{[&confirmed] { confirmed = true; }, QStringLiteral("Load profile"), {}},
        PressAction{{}, QStringLiteral("Cancel"), {}}, differencesText(plan.differences));
    if (!confirmed) {
        co_return;
    }
    const services::WriteConfigElement writeElement = [config](rfid::ConfigElementPtr element) {
        return config->changeConfigValue(element);
    };
    const std::optional<QString> failed =
        co_await services::applyProfile(std::move(plan), writeElement);
    // A refused write has shown its own message.
    if (!failed) {
        messages->showInfo(QStringLiteral("Profile loaded from ") + *path);
    }
    // Emitted after a refused write too, so a listener must not take the signal as proof that
    // everything was applied.
    if (self) {
        emit self->profileLoaded();
    }
}

QCoro::Task<std::optional<QString>> ReaderProfileButtons::pickWithDialog(QWidget* context,
                                                                         QString initialFolder,
                                                                         bool forSaving) {
    if (!context) {
        co_return std::nullopt;
    }
    QPointer<QFileDialog> dialog = makeFileDialog(context, QString(), initialFolder);
    dialog->setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile allows the name of a file that does not exist yet, which saving needs; loading
    // accepts an existing file only.
    dialog->setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Reader profiles (*.json)"));
    // A name typed without a suffix gets this one: "gate" becomes "gate.json".
    dialog->setDefaultSuffix(QStringLiteral("json"));
    const std::optional<QString> chosen = co_await chosenPath(dialog);
    co_return chosen;
}

}  // namespace tagbench::ui
