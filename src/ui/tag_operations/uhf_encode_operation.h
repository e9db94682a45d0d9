#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ui/commission/epc_preview.h"

#include "rfid/epc_encoder.h"
#include "ui/tag_operations/tag_operation_display.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;

namespace tagbench::ui {

class ValidatedTextField;

// Encodes a GS1 identity (an EPC URI, a GS1 element string or a Digital Link URI, with the
// scheme, the filter and, for the last two, the company prefix's length) into an EPC, previews it
// while the operator types, and writes it to the selected UHF tag, reading it back to compare.
// An access password and the EPC lock may follow the write; asking for either asks "Are you
// sure?" first. The outcome is the service's notice, and on success also the screen's last line.
class UhfEncodeOperation : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<bool>(QString epc, QString accessPassword, bool lockEpc)>
            writeEpcVerified;
    };

    // `currentEpc`, the selected tag's, fills the input when it decodes.
    UhfEncodeOperation(Operations operations, const QString& currentEpc, QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("Encode"); }

    QComboBox* schemeBox() const { return m_scheme; }
    ValidatedTextField* inputField() const { return m_input; }
    ValidatedTextField* prefixLengthField() const { return m_prefixLength; }
    QComboBox* filterBox() const { return m_filter; }
    const EpcPreview* preview() const { return m_preview.get(); }
    ValidatedTextField* passwordField() const { return m_password; }
    ValidatedTextField* repeatPasswordField() const { return m_repeatPassword; }
    QAbstractButton* lockBox() const { return m_lock; }
    QPushButton* writeButton() const { return m_writeButton; }
    QLabel* resultLabel() const { return m_result; }
    // The EPC of the inputs as they are now, nothing while they are refused.
    const std::optional<rfid::EncodedEpc>& encoded() const { return m_encoded; }

private:
    void refreshPreview();
    QCoro::Task<void> writeAndVerify();
    static QCoro::Task<void> write(QPointer<UhfEncodeOperation> self, QString epc, QString uri,
                                   QString password, bool lock);

    Operations m_operations;
    QComboBox* m_scheme;
    ValidatedTextField* m_input;
    ValidatedTextField* m_prefixLength;
    QComboBox* m_filter;
    std::unique_ptr<EpcPreview> m_preview;
    ValidatedTextField* m_password;
    ValidatedTextField* m_repeatPassword;
    QAbstractButton* m_lock;
    QPushButton* m_writeButton;
    QLabel* m_result;
    std::optional<rfid::EncodedEpc> m_encoded;
};

}  // namespace tagbench::ui
