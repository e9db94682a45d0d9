#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "ui/tag_operations/tag_operation_display.h"

class QPushButton;

namespace tagbench::ui {

class ResultView;
class ValidatedTextField;

// "REQ" for every HF tag that is not an ISO 15693 tag: a raw ISO 14443 request and the reader's
// answer.
class Iso14RequestOperation : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<QString>(QString command)> sendIso14Request;
    };

    explicit Iso14RequestOperation(Operations operations, QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("REQ"); }

    ValidatedTextField* commandField() const { return m_commandField; }
    QPushButton* sendButton() const { return m_sendButton; }
    ResultView* result() const { return m_result; }

private:
    Operations m_operations;
    ValidatedTextField* m_commandField;
    QPushButton* m_sendButton;
    ResultView* m_result;
};

}  // namespace tagbench::ui
