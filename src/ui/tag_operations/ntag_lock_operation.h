#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "ui/tag_operations/tag_operation_display.h"

class QPushButton;

namespace tagbench::ui {

class ValidatedTextField;

// Permanent NTAG locks of one page: the page itself, or the block-lock bits that guard it. Both
// ask before they lock.
class NTagLockOperation : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<void>(int page)> lockNTagPagePermanently;
        std::function<QCoro::Task<void>(int page)> lockNTagBlockLockPermanently;
    };

    explicit NTagLockOperation(Operations operations, QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("Lock"); }

private:
    using Lock = std::function<QCoro::Task<void>(int page)>;

    QCoro::Task<void> confirmLock(Lock lock, QString message, QString what);

    Operations m_operations;
    int m_page = 0;
    ValidatedTextField* m_pageField;
    QPushButton* m_lockPage;
    QPushButton* m_lockBlockLock;
};

}  // namespace tagbench::ui
