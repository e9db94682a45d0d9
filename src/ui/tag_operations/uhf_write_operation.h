/*
 * Declares the write screen, which gathers a bank, a start byte and hex data and leaves the
 * writing to a function supplied by the caller. The bank is optional in that function's signature
 * because the screen also works without a bank list.
 */
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "rfid/membank.h"
#include "ui/tag_operations/tag_operation_display.h"

class QPushButton;

namespace tagbench::ui {

class MembankComboBox;
class ValidatedTextField;

// Writes whole words of hex data into one memory bank of the selected UHF tag. The outcome is the
// service's notice.
class UhfWriteOperation : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        // The data is passed by value, so the returned task does not depend on the text field
        // staying unchanged.
        std::function<QCoro::Task<void>(std::optional<rfid::Membank> membank, int startByte,
                                        QString data)>
            writeUhfTagData;
    };

    UhfWriteOperation(Operations operations, QList<rfid::Membank> membanks,
                      QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("Write"); }

    MembankComboBox* membankBox() const { return m_membank; }
    ValidatedTextField* startByteField() const { return m_startByteField; }
    ValidatedTextField* dataField() const { return m_dataField; }
    QPushButton* writeButton() const { return m_writeButton; }

private:
    void writeData();

    Operations m_operations;
    int m_startByte = 0;
    // Null for the widget's whole life if the constructor got an empty bank list.
    MembankComboBox* m_membank = nullptr;
    ValidatedTextField* m_startByteField;
    ValidatedTextField* m_dataField;
    QPushButton* m_writeButton;
};

}  // namespace tagbench::ui
