#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

namespace tagbench::ui {

class ResultView;
class ValidatedTextField;

// The raw ISO request screens: a hexadecimal command field, and one request at a time going out
// with its answer shown.
using IsoRequest = std::function<QCoro::Task<QString>(QString command)>;

// "Enter command", hexadecimal digits only; empty gives "Please enter a hex command".
ValidatedTextField* isoCommandField(QWidget* parent);

// Validates the field; when valid, shows "Requesting..." until the request answers, then the
// answer as it came (empty after a failure, which the service has reported). Either widget may
// be gone by the time the answer arrives.
QCoro::Task<void> sendIsoRequest(QPointer<ValidatedTextField> field, IsoRequest request,
                                 QPointer<ResultView> result);

}  // namespace tagbench::ui
