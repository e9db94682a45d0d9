#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace tagbench::ui {

// A label followed by an on/off switch, in a row as narrow as its content.
class LabeledSwitch : public QWidget {
    Q_OBJECT
public:
    explicit LabeledSwitch(const QString& label, QWidget* parent = nullptr);

    bool value() const;
    // Does not emit toggled: only the operator's flips do.
    void setValue(bool on);
    void setLabel(const QString& label);
    QString label() const;

    QAbstractButton* switchButton() const;

signals:
    void toggled(bool on);

private:
    QLabel* m_label;
    QAbstractButton* m_switch;
    bool m_settingValue = false;
};

}  // namespace tagbench::ui
