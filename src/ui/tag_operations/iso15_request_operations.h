/*
 * Declares a screen that pairs two request fields with two operations and shows the answers of
 * both in one result view.
 */
#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "ui/tag_operations/tag_operation_display.h"

class QPushButton;

namespace tagbench::ui {

class ResultView;
class ValidatedTextField;

// "REQ" for ISO 15693 tags: raw read-alike and write-alike requests with the reader's answer.
class Iso15RequestOperations : public TagOperationDisplay {
    Q_OBJECT
public:
    // Either function may be left empty; the constructor then disables the matching Send button.
    struct Operations {
        // Takes the command text as it stands in the field and yields the text to show as the
        // result.
        std::function<QCoro::Task<QString>(QString command)> readAlike;
        std::function<QCoro::Task<QString>(QString command)> writeAlike;
    };

    explicit Iso15RequestOperations(Operations operations, QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("REQ"); }

    // The widgets handed out here are children of the screen and are deleted with it, so callers
    // must not delete them.
    ValidatedTextField* readAlikeField() const { return m_readAlikeField; }
    ValidatedTextField* writeAlikeField() const { return m_writeAlikeField; }
    QPushButton* readAlikeButton() const { return m_readAlikeButton; }
    QPushButton* writeAlikeButton() const { return m_writeAlikeButton; }
    ResultView* result() const { return m_result; }

private:
    Operations m_operations;
    ValidatedTextField* m_readAlikeField;
    ValidatedTextField* m_writeAlikeField;
    QPushButton* m_readAlikeButton;
    QPushButton* m_writeAlikeButton;
    ResultView* m_result;
};

}  // namespace tagbench::ui
