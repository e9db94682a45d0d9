#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace tagbench::ui {

// The reader's outputs (buttons that toggle them) and inputs (indicators), red while on. With
// neither it takes no space.
class IoCard : public QWidget {
    Q_OBJECT
public:
    // Takes the 0-based output index.
    using ToggleOutput = std::function<void(int index)>;

    IoCard(const QList<bool>& outputStates, const QList<bool>& inputStates,
           ToggleOutput toggleOutput, QWidget* parent = nullptr);

    void setStates(const QList<bool>& outputStates, const QList<bool>& inputStates);

    QList<QToolButton*> outputButtons() const { return m_outputs; }
    QList<QLabel*> inputIcons() const { return m_inputs; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void rebuild(qsizetype outputCount, qsizetype inputCount);

    ToggleOutput m_toggleOutput;
    QHBoxLayout* m_layout;
    QList<QToolButton*> m_outputs;
    QList<QLabel*> m_inputs;
    QList<bool> m_outputStates;
    QList<bool> m_inputStates;
    bool m_applied = false;
};

}  // namespace tagbench::ui
