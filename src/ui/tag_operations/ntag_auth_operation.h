#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "ui/tag_operations/tag_operation_display.h"

class QPushButton;

namespace tagbench::ui {

class ValidatedTextField;

// Sets the NTAG password (typed twice) and the acknowledge the tag answers a correct password
// with.
class NTagAuthOperation : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<void>(QString password, QString acknowledge)> changeNtagPassword;
    };

    explicit NTagAuthOperation(Operations operations, QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("PWD"); }

private:
    void changePassword();

    Operations m_operations;
    ValidatedTextField* m_password;
    ValidatedTextField* m_repeat;
    ValidatedTextField* m_acknowledge;
    QPushButton* m_change;
};

}  // namespace tagbench::ui
