#include "ui/tag_operations/iso15_request_operations.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "ui/config/validated_text_field.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/separator.h"
#include "ui/tag_operations/iso_request.h"
#include "ui/tag_operations/result_view.h"

namespace tagbench::ui {

Iso15RequestOperations::Iso15RequestOperations(Operations operations, QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_readAlikeField(isoCommandField(this)),
      m_writeAlikeField(isoCommandField(this)),
      m_readAlikeButton(new QPushButton(QStringLiteral("Send"), this)),
      m_writeAlikeButton(new QPushButton(QStringLiteral("Send"), this)),
      m_result(new ResultView(this)) {
    // Both rows show "Send" and one hint; a screen reader hears which row each belongs to.
    m_readAlikeField->lineEdit()->setAccessibleName(QStringLiteral("Read-alike command"));
    m_writeAlikeField->lineEdit()->setAccessibleName(QStringLiteral("Write-alike command"));
    m_readAlikeButton->setAccessibleName(QStringLiteral("Send read-alike"));
    m_writeAlikeButton->setAccessibleName(QStringLiteral("Send write-alike"));
    m_readAlikeButton->setEnabled(static_cast<bool>(m_operations.readAlike));
    m_writeAlikeButton->setEnabled(static_cast<bool>(m_operations.writeAlike));

    auto* table = new QGridLayout(this);
    table->setColumnStretch(1, 1);
    table->addWidget(plainLabel(QStringLiteral("Read-alike:"), this), 0, 0, Qt::AlignTop);
    table->addWidget(m_readAlikeField, 0, 1);
    table->addWidget(m_readAlikeButton, 1, 1, Qt::AlignRight);
    table->addWidget(horizontalSeparator(this), 2, 0, 1, 2);
    table->addWidget(plainLabel(QStringLiteral("Write-alike:"), this), 3, 0, Qt::AlignTop);
    table->addWidget(m_writeAlikeField, 3, 1);
    table->addWidget(m_writeAlikeButton, 4, 1, Qt::AlignRight);
    table->addWidget(horizontalSeparator(this), 5, 0, 1, 2);
    table->addWidget(plainLabel(QStringLiteral("Result:"), this), 6, 0);
    table->addWidget(m_result, 6, 1);
    table->setRowStretch(7, 1);

    connect(m_readAlikeButton, &QPushButton::clicked, this, [this] {
        rfid::startDetached(sendIsoRequest(m_readAlikeField, m_operations.readAlike, m_result),
                            QStringLiteral("read-alike request"));
    });
    connect(m_writeAlikeButton, &QPushButton::clicked, this, [this] {
        rfid::startDetached(sendIsoRequest(m_writeAlikeField, m_operations.writeAlike, m_result),
                            QStringLiteral("write-alike request"));
    });
}

}  // namespace tagbench::ui
