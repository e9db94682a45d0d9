#pragma once

#include <QPointer>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

class QFileDialog;
class QWidget;

namespace tagbench::ui {

// A file dialog of this program: drawn by Qt rather than the platform (whose dialog ignores a
// confirm text and cannot be driven in tests), a child of `context`, starting in `folder`.
QFileDialog* makeFileDialog(QWidget* context, const QString& title, const QString& folder);

// Opens the dialog window-modally and waits for the operator's one answer: the first path chosen,
// or nothing when the dialog was cancelled or closed, or was destroyed meanwhile (its parent
// window went away). The dialog is deleted once answered.
QCoro::Task<std::optional<QString>> chosenPath(QPointer<QFileDialog> dialog);

}  // namespace tagbench::ui
