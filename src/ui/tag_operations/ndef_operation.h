#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "rfid/ndef/ndef_message.h"
#include "services/tag_operations/memory/hf_tag_memory.h"
#include "ui/tag_operations/tag_operation_display.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tagbench::ui {

class ResultView;

// "NDEF" for NFC Forum Type 2 and Type 5 tags: the message on the tag with its records, a new
// message of one record (web address, text, Wi-Fi network or contact card) and, after a
// confirmation, the tag made read-only for good.
class NdefOperation : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<std::optional<services::HfTagMemory::NdefContent>>()> readNdef;
        std::function<QCoro::Task<bool>(QList<rfid::NdefRecord> records, QByteArray secret)>
            writeNdef;
        std::function<QCoro::Task<bool>()> makeNdefReadOnly;
    };

    explicit NdefOperation(Operations operations, QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("NDEF"); }

    QPushButton* readButton() const { return m_read; }
    ResultView* records() const { return m_records; }
    QComboBox* kindBox() const { return m_kind; }
    QLineEdit* valueField() const { return m_value; }
    QLineEdit* languageField() const { return m_language; }
    QComboBox* authBox() const { return m_auth; }
    QLineEdit* keyField() const { return m_key; }
    QPushButton* vcardButton() const { return m_chooseVcard; }
    QPushButton* writeButton() const { return m_write; }
    QPushButton* readOnlyButton() const { return m_readOnly; }
    // Why the message could not be built, empty when it could.
    QLabel* problem() const { return m_problem; }

private:
    QCoro::Task<void> read();
    QCoro::Task<void> write();
    QCoro::Task<void> chooseVcard();
    QCoro::Task<void> makeReadOnly();
    void showKind();

    Operations m_operations;
    QPushButton* m_read;
    ResultView* m_records;
    QComboBox* m_kind;
    QLineEdit* m_value;
    QLineEdit* m_language;
    QComboBox* m_auth;
    QLineEdit* m_key;
    QPushButton* m_chooseVcard;
    QPushButton* m_write;
    QPushButton* m_readOnly;
    QLabel* m_problem;
    QFormLayout* m_form;
};

// The records as lines for the operator: the kind, then each field as "name: value".
QString ndefRecordsText(const QList<rfid::NdefRecord>& records);

}  // namespace tagbench::ui
