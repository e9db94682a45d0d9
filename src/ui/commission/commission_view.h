#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ui/commission/epc_preview.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tagbench::services {
class CommissionNotifier;
struct CommissionSeries;
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

class ValidatedTextField;

// Commissioning a series of tags from the window: the template (scheme, company prefix, item
// reference or GTIN, filter), the serials (a range, or a file with one per line), the access
// password and EPC lock, the journal; Start, Pause and Stop; and the series as it goes: n of N,
// tags per minute, what the operator must do, the last tag's result and the journal's path.
// The series itself is the commissioning service's; closing the view stops it after the tag in
// hand, and starting it again with the same journal goes on where it stopped.
class CommissionView : public QWidget {
    Q_OBJECT
public:
    explicit CommissionView(services::ServiceRegistry& services, QWidget* parent = nullptr);
    ~CommissionView() override;

    QComboBox* schemeBox() const { return m_scheme; }
    ValidatedTextField* prefixField() const { return m_prefix; }
    ValidatedTextField* referenceField() const { return m_reference; }
    QComboBox* filterBox() const { return m_filter; }
    QRadioButton* rangeChoice() const { return m_range; }
    QRadioButton* fileChoice() const { return m_file; }
    ValidatedTextField* firstSerialField() const { return m_first; }
    ValidatedTextField* lastSerialField() const { return m_last; }
    ValidatedTextField* serialFileField() const { return m_serialFile; }
    QPushButton* chooseSerialFileButton() const { return m_chooseSerialFile; }
    ValidatedTextField* passwordField() const { return m_password; }
    ValidatedTextField* repeatPasswordField() const { return m_repeatPassword; }
    QAbstractButton* lockBox() const { return m_lock; }
    ValidatedTextField* waitField() const { return m_wait; }
    ValidatedTextField* journalField() const { return m_journal; }
    QPushButton* chooseJournalButton() const { return m_chooseJournal; }
    const EpcPreview* preview() const { return m_preview.get(); }
    QLabel* problemLabel() const { return m_problem; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* pauseButton() const { return m_pause; }
    QPushButton* stopButton() const { return m_stop; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QLabel* progressLabel() const { return m_progress; }
    QLabel* rateLabel() const { return m_rate; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* lastTagLabel() const { return m_lastTag; }
    QLabel* journalLabel() const { return m_journalPath; }

private:
    QWidget* templateBox();
    QWidget* serialsBox();
    QWidget* optionsBox();
    QWidget* progressBox();
    void refreshTemplate();
    void refreshPreview();
    void refresh();
    // The series of the form, or nothing with its refusal shown.
    std::optional<services::CommissionSeries> seriesOfForm();
    QCoro::Task<void> start();
    void togglePause();
    static QCoro::Task<void> pickSerialFile(QPointer<CommissionView> self);
    static QCoro::Task<void> pickJournal(QPointer<CommissionView> self);

    services::CommissionNotifier& m_commission;
    services::ServiceRegistry& m_services;
    QComboBox* m_scheme = nullptr;
    ValidatedTextField* m_prefix = nullptr;
    QLabel* m_referenceName = nullptr;
    ValidatedTextField* m_reference = nullptr;
    QComboBox* m_filter = nullptr;
    QRadioButton* m_range = nullptr;
    QRadioButton* m_file = nullptr;
    ValidatedTextField* m_first = nullptr;
    ValidatedTextField* m_last = nullptr;
    ValidatedTextField* m_serialFile = nullptr;
    QPushButton* m_chooseSerialFile = nullptr;
    ValidatedTextField* m_password = nullptr;
    ValidatedTextField* m_repeatPassword = nullptr;
    QAbstractButton* m_lock = nullptr;
    ValidatedTextField* m_wait = nullptr;
    ValidatedTextField* m_journal = nullptr;
    QPushButton* m_chooseJournal = nullptr;
    std::unique_ptr<EpcPreview> m_preview;
    QLabel* m_problem = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_stop = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_rate = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_lastTag = nullptr;
    QLabel* m_journalPath = nullptr;
    QList<QWidget*> m_form;
    // The operator chose the journal: it no longer follows the template.
    bool m_journalChosen = false;
};

}  // namespace tagbench::ui
