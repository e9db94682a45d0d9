#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace tagbench::services {
class ApplicationDirectoryNotifier;
class ProtocolConsole;
class ServiceRegistry;
}  // namespace tagbench::services

namespace tagbench::ui {

class LabeledSwitch;
class ProtocolConsoleModel;

// The protocol console: every line sent to and received from the reader with its time and
// direction, a filter, copying, the trace file switch and a line for raw commands.
class ProtocolConsolePanel : public QWidget {
    Q_OBJECT
public:
    // Asks where to write a trace, starting from a suggested path; nothing when cancelled.
    using FilePicker = std::function<QCoro::Task<std::optional<QString>>(QString suggested)>;

    explicit ProtocolConsolePanel(services::ServiceRegistry& services, QWidget* parent = nullptr);

    void setFilePicker(FilePicker picker) { m_filePicker = std::move(picker); }
    // The selected rows, or every row the filter shows when none is selected, one per line.
    QString selectedText() const;
    void copySelection() const;

    QTableView* view() const { return m_view; }
    ProtocolConsoleModel* model() const { return m_model; }
    QLineEdit* filterField() const { return m_filter; }
    QLineEdit* commandField() const { return m_command; }
    QPushButton* copyButton() const { return m_copy; }
    LabeledSwitch* traceSwitch() const { return m_traceSwitch; }
    QLabel* rawWarning() const { return m_warning; }

private:
    void refresh();
    void send();
    QCoro::Task<void> startTrace();
    static QCoro::Task<std::optional<QString>> pickFile(QPointer<QWidget> context,
                                                        QString suggested);

    services::ProtocolConsole& m_console;
    services::ApplicationDirectoryNotifier& m_directory;
    ProtocolConsoleModel* m_model;
    QSortFilterProxyModel* m_proxy;
    QTableView* m_view;
    QLineEdit* m_filter;
    QPushButton* m_copy;
    QPushButton* m_clear;
    LabeledSwitch* m_traceSwitch;
    QLabel* m_traceFile;
    QLabel* m_warning;
    QLineEdit* m_command;
    QPushButton* m_send;
    FilePicker m_filePicker;
    bool m_followNewest = true;
};

}  // namespace tagbench::ui
