#pragma once

#include <QList>
#include <QStringList>
#include <functional>

#include <qcoro/qcorotask.h>

#include "rfid/membank.h"
#include "ui/tag_operations/tag_operation_display.h"

class QPushButton;

class QLabel;

namespace tagbench::ui {

class MembankComboBox;
class MemoryGridView;
class ResultView;
class ValidatedTextField;

// Reads a range of bytes from one memory bank of the selected UHF tag and shows the data of every
// tag that answered, one per line.
class UhfReadOperation : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<QStringList>(rfid::Membank membank, int startByte, int length)>
            readUhfTag;
    };

    UhfReadOperation(Operations operations, QList<rfid::Membank> membanks,
                     QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("Read"); }

    // For tests: the controls in their on-screen order.
    MembankComboBox* membankBox() const { return m_membank; }
    ValidatedTextField* startByteField() const { return m_startByteField; }
    ValidatedTextField* lengthField() const { return m_lengthField; }
    QPushButton* readButton() const { return m_readButton; }
    ResultView* result() const { return m_result; }
    // The data of a single tag, in place of the result text.
    MemoryGridView* memoryGrid() const { return m_grid; }
    // What the start of the TID memory says of the chip, after a read of it; hidden otherwise.
    QLabel* tidInfo() const { return m_tidInfo; }

private:
    QCoro::Task<void> readData();

    Operations m_operations;
    int m_startByte = 0;
    int m_length = 12;
    MembankComboBox* m_membank = nullptr;
    ValidatedTextField* m_startByteField;
    ValidatedTextField* m_lengthField;
    QPushButton* m_readButton;
    ResultView* m_result;
    MemoryGridView* m_grid;
    QLabel* m_tidInfo;
};

}  // namespace tagbench::ui
