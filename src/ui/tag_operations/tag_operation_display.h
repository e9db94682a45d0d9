#pragma once

#include <QString>
#include <QWidget>

namespace tagbench::ui {

// One screen of the tag operations dialog. Besides its content it names the tab the dialog shows
// for it. A screen is given the operations it may call as functions (a nested `Operations`
// struct of std::function members, bound to the tag operation services by the dialog's button),
// so that it never reaches for a service itself.
// A screen's one main action that is safe to repeat is its default button: Enter in any of its
// fields presses it. Screens whose actions cannot be undone (lock, kill) or that have two equal
// actions (two passwords, two requests) have none, so that Enter never does what cannot be
// taken back.
class TagOperationDisplay : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The text of the screen's tab, shown in bold.
    virtual QString tab() const = 0;
};

}  // namespace tagbench::ui
