#include "ui/controls/file_dialog_answer.h"

#include <QFileDialog>

#include "rfid/signal_or_end.h"

namespace tagbench::ui {

QFileDialog* makeFileDialog(QWidget* context, const QString& title, const QString& folder) {
    auto* dialog = new QFileDialog(context, title, folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    return dialog;
}

QCoro::Task<std::optional<QString>> chosenPath(QPointer<QFileDialog> dialog) {
    if (!dialog) {
        co_return std::nullopt;
    }
    // Subscribed before opening, so an answer given at once is not missed.
    auto answered = rfid::signalOrEnd(dialog.data(), &QDialog::finished);
    dialog->open();
    const auto answer = co_await answered;
    if (!answer || !dialog) {
        co_return std::nullopt;
    }
    const int result = std::get<0>(*answer);
    const QStringList chosen = dialog->selectedFiles();
    // Without a window manager nobody hands the keys back to the window behind, and whatever
    // opens next over it (a question) would get none.
    if (QWidget* behind = dialog->parentWidget(); behind != nullptr && behind->isVisible()) {
        behind->window()->activateWindow();
    }
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty()) {
        co_return std::nullopt;
    }
    co_return chosen.first();
}

}  // namespace tagbench::ui
