#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace tagbench::rfid {
struct EncodedEpc;
}  // namespace tagbench::rfid

namespace tagbench::ui {

// The EPC an input makes, for the operator to check before anything is written: its
// pure-identity URI, its tag URI and its hex, each in a read-only field that keeps the whole text
// for copying; or, instead, the refusal that names the field that does not fit.
class EpcPreview : public QWidget {
    Q_OBJECT
public:
    explicit EpcPreview(QWidget* parent = nullptr);

    void showEpc(const rfid::EncodedEpc& epc);
    void showProblem(const QString& problem);

    QLineEdit* uriField() const { return m_uri; }
    QLineEdit* tagUriField() const { return m_tagUri; }
    QLineEdit* hexField() const { return m_hex; }
    // Empty while an EPC is shown.
    QLabel* problemLabel() const { return m_problem; }

private:
    QLineEdit* m_uri;
    QLineEdit* m_tagUri;
    QLineEdit* m_hex;
    QLabel* m_problem;
};

}  // namespace tagbench::ui
