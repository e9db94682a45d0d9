#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "ui/tag_operations/tag_operation_display.h"

class QPushButton;

namespace tagbench::ui {

class LabeledSwitch;
class ValidatedTextField;

// The shared form of the ISO 15693 AFI and DSFID screens: a one-byte value with the option flag,
// written on request and locked for good after a confirmation.
class Iso15ByteValueOperations : public TagOperationDisplay {
    Q_OBJECT
public:
    using Write = std::function<QCoro::Task<void>(int value, bool optionFlag)>;
    using Lock = std::function<QCoro::Task<void>(bool optionFlag)>;

    // The value as typed (0 when the text is no number) and the option flag.
    int value() const { return m_value; }
    bool optionFlag() const;

    ValidatedTextField* valueField() const { return m_field; }
    LabeledSwitch* optionFlagSwitch() const { return m_optionFlag; }
    QPushButton* writeButton() const { return m_writeButton; }
    QPushButton* lockButton() const { return m_lockButton; }

protected:
    // The screen's words; the value is named by `name` ("AFI", "DSFID").
    explicit Iso15ByteValueOperations(const QString& name, Write write, Lock lock,
                                      QWidget* parent = nullptr);

private:
    void writeValue();
    QCoro::Task<void> confirmLock();

    QString m_name;
    Write m_write;
    Lock m_lock;
    int m_value = 0;
    ValidatedTextField* m_field;
    LabeledSwitch* m_optionFlag;
    QPushButton* m_writeButton;
    QPushButton* m_lockButton;
};

}  // namespace tagbench::ui
