#pragma once

#include <QString>

class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace tagbench::rfid {
struct EncodedEpc;
}  // namespace tagbench::rfid

namespace tagbench::ui {

// The EPC an input makes, for the operator to check before anything is written, as rows of the
// screen's form: its pure-identity URI and tag URI, each in a read-only field that keeps the whole
// text for copying, and its hex in words of four digits that wrap (the program's hex fields take
// it back without the spaces); or, instead, the refusal that names the field that does not fit.
class EpcPreview {
public:
    // The widgets are children of `parent`, their rows appended to `form`.
    EpcPreview(QFormLayout* form, QWidget* parent);

    void showEpc(const rfid::EncodedEpc& epc);
    void showProblem(const QString& problem);

    QLineEdit* uriField() const { return m_uri; }
    QLineEdit* tagUriField() const { return m_tagUri; }
    QLabel* hexLabel() const { return m_hex; }
    // The hex shown, without the spaces between its words.
    QString hex() const;
    // Empty while an EPC is shown.
    QLabel* problemLabel() const { return m_problem; }

private:
    QLineEdit* m_uri;
    QLineEdit* m_tagUri;
    QLabel* m_hex;
    QLabel* m_problem;
};

}  // namespace tagbench::ui
