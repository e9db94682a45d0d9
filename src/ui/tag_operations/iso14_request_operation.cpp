#include "ui/tag_operations/iso14_request_operation.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "ui/config/validated_text_field.h"
#include "ui/controls/plain_label.h"
#include "ui/tag_operations/iso_request.h"
#include "ui/tag_operations/result_view.h"

namespace tagbench::ui {

Iso14RequestOperation::Iso14RequestOperation(Operations operations, QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_commandField(isoCommandField(this)),
      m_sendButton(new QPushButton(QStringLiteral("Send"), this)),
      m_result(new ResultView(this)) {
    // Enter in any field of the screen presses it.
    m_sendButton->setDefault(true);
    m_sendButton->setEnabled(static_cast<bool>(m_operations.sendIso14Request));

    auto* table = new QGridLayout(this);
    table->setColumnStretch(1, 1);
    table->addWidget(plainLabel(QStringLiteral("Command:"), this), 0, 0, Qt::AlignTop);
    table->addWidget(m_commandField, 0, 1);
    table->addWidget(m_sendButton, 1, 1, Qt::AlignRight);
    table->addWidget(plainLabel(QStringLiteral("Result:"), this), 2, 0);
    table->addWidget(m_result, 2, 1);
    table->setRowStretch(3, 1);

    connect(m_sendButton, &QPushButton::clicked, this, [this] {
        rfid::startDetached(sendIsoRequest(m_commandField, m_operations.sendIso14Request, m_result),
                            QStringLiteral("ISO 14443 request"));
    });
}

}  // namespace tagbench::ui
