#pragma once

#include <QString>
#include <QWidget>

namespace tagbench {

// One screen of the tag operations dialog. Besides its content it names the tab the dialog shows
// for it. A screen is given the operations it may call as functions (a nested `Operations`
// struct of std::function members, bound to the tag operation services by the dialog's button),
// so that it never reaches for a service itself.
class TagOperationDisplay : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The text of the screen's tab, shown in bold.
    virtual QString tab() const = 0;
};

}  // namespace tagbench
