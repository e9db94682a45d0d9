/*
 * Shows the protocol log in a filtered table and drives the console service from a few controls.
 * Log rows reach the view through the model and a filtering proxy, so row numbers taken from the
 * view have to be mapped back before the model can be asked for their text. Tracing and sending
 * state belongs to the console: its changed signal leads to refresh(), which copies that state
 * into the widgets. Starting a trace is a coroutine that waits for a folder and then a file
 * choice, and the panel may be gone after either wait.
 */
#include "ui/console/protocol_console_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "rfid/detached_task.h"
#include "services/console/protocol_console.h"
#include "services/frame/application_directory_notifier.h"
#include "services/service_registry.h"
#include "ui/console/protocol_console_model.h"
#include "ui/controls/file_dialog_answer.h"
#include "ui/controls/labeled_switch.h"
#include "ui/controls/named_clear_button.h"
#include "ui/controls/plain_label.h"

namespace tagbench::ui {

// The model is built from m_console's log, so m_console has to stay declared ahead of m_model in
// the class. The default file picker can be replaced later through setFilePicker().
ProtocolConsolePanel::ProtocolConsolePanel(services::ServiceRegistry& services, QWidget* parent)
    : QWidget(parent),
      m_console(*services.protocolConsoleProvider()),
      m_directory(*services.applicationDirectoryProvider()),
      m_model(new ProtocolConsoleModel(m_console.log(), this)),
      m_proxy(new QSortFilterProxyModel(this)),
      m_view(new QTableView(this)),
      m_filter(new QLineEdit(this)),
      m_copy(new QPushButton(QStringLiteral("Copy"), this)),
      m_clear(new QPushButton(QStringLiteral("Clear"), this)),
      m_traceSwitch(new LabeledSwitch(QStringLiteral("Trace to file"), this)),
      m_traceFile(plainLabel(this)),
      m_warning(plainLabel(
          QStringLiteral("A raw command goes to the reader unchecked and can change its settings."),
          this)),
      m_command(new QLineEdit(this)),
      m_send(new QPushButton(QStringLiteral("Send"), this)),
      m_filePicker([this](QString suggested) { return pickFile(this, std::move(suggested)); }) {
    setObjectName(QStringLiteral("protocolConsole"));
    m_proxy->setSourceModel(m_model);
    // Column -1 makes the filter search every column, so a row stays when its time, direction or
    // line contains the text.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_view->setModel(m_proxy);
    // Set before the font metrics are read below, because the row height and column widths are
    // computed from this font.
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the lines for the next control instead of walking their cells.
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    m_view->setShowGrid(false);
    m_view->verticalHeader()->hide();
    // Fixed row heights and column widths: a new row never makes the view measure the others.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // Widths are counted in digits of the fixed font: with a digit 8 pixels wide the time column
    // gets 112 pixels and the direction column 40.
    const int digit = m_view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    m_view->setColumnWidth(ProtocolConsoleModel::timeColumn, digit * 14);
    m_view->setColumnWidth(ProtocolConsoleModel::directionColumn, digit * 5);
    m_view->setAccessibleName(QStringLiteral("Protocol lines"));

    m_filter->setPlaceholderText(QStringLiteral("Filter"));
    enableNamedClearButton(m_filter, QStringLiteral("Clear filter"));
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    m_command->setPlaceholderText(QStringLiteral("Raw command, e.g. AT+INVS?"));
    m_command->setAccessibleName(QStringLiteral("Raw command"));
    // Only printable ASCII can be typed, which keeps line breaks and other control characters out
    // of a command. The pattern also accepts an empty field, so Return still arrives with no text
    // and send() has to check for that.
    m_command->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x20-\\x7E]*")), m_command));
    m_warning->setWordWrap(true);
    m_traceFile->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* top = new QHBoxLayout;
    top->addWidget(m_filter, 1);
    top->addWidget(m_copy);
    top->addWidget(m_clear);
    top->addWidget(m_traceSwitch);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_command, 1);
    bottom->addWidget(m_send);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addLayout(top);
    layout->addWidget(m_traceFile);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_warning);
    layout->addLayout(bottom);

    // The filter text is matched literally, so characters such as + and ? in a command need no
    // escaping.
    connect(m_filter, &QLineEdit::textChanged, m_proxy,
            &QSortFilterProxyModel::setFilterFixedString);
    connect(m_copy, &QPushButton::clicked, this, &ProtocolConsolePanel::copySelection);
    // Empties the log itself, including rows the filter hides.
    connect(m_clear, &QPushButton::clicked, this, [this] { m_console.log().clear(); });
    auto* copyShortcut = new QShortcut(QKeySequence::Copy, m_view);
    // Active only while the view has the focus, so the copy keys keep working on the text of the
    // filter and command fields.
    copyShortcut->setContext(Qt::WidgetShortcut);
    connect(copyShortcut, &QShortcut::activated, this, &ProtocolConsolePanel::copySelection);
    connect(m_send, &QPushButton::clicked, this, &ProtocolConsolePanel::send);
    connect(m_command, &QLineEdit::returnPressed, this, &ProtocolConsolePanel::send);
    connect(m_traceSwitch, &LabeledSwitch::toggled, this, [this](bool on) {
        if (on) {
            rfid::startDetached(startTrace(), QStringLiteral("starting a trace"));
        } else {
            m_console.stopTrace();
        }
    });
    // Stay at the newest line unless the operator scrolled away from it.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // New rows raise the maximum without changing the value, so this is not called for them
        // and the flag stays true until batchApplied scrolls down. At 80 of 80 the view follows;
        // at 79 of 80 it stays put.
        m_followNewest = value == m_view->verticalScrollBar()->maximum();
    });
    connect(m_model, &ProtocolConsoleModel::batchApplied, this, [this] {
        if (m_followNewest && isVisible()) {
            m_view->scrollToBottom();
        }
    });
    connect(&m_console, &services::ProtocolConsole::changed, this, &ProtocolConsolePanel::refresh);
    // Takes over the console's present state, since changed only reports later changes.
    refresh();
}

void ProtocolConsolePanel::refresh() {
    // The switch shows what the console reports, not what was clicked last, so it also returns to
    // off when a trace was not started.
    m_traceSwitch->setValue(m_console.tracing());
    m_traceFile->setVisible(m_console.tracing());
    m_traceFile->setText(QStringLiteral("Tracing to %1").arg(m_console.tracePath()));
    m_warning->setVisible(m_console.rawWarningPending());
    m_send->setEnabled(!m_console.sending());
}

void ProtocolConsolePanel::send() {
    const QString command = m_command->text();
    // The disabled button does not stop Return in the command field, so a running send is checked
    // here as well. The typed text then stays in the field.
    if (command.isEmpty() || m_console.sending()) {
        return;
    }
    m_command->clear();
    rfid::startDetached(m_console.sendRawCommand(command), QStringLiteral("sending a raw command"));
}

// Runs detached from the panel's lifetime. The guarded pointer must be checked after each
// co_await, before any member is used again.
QCoro::Task<void> ProtocolConsolePanel::startTrace() {
    const QPointer<ProtocolConsolePanel> self(this);
    const QString folder = co_await m_directory.getApplicationDirectory();
    if (!self) {
        co_return;
    }
    // Folder and name are joined without a separator, so the folder has to end in one. The time is
    // written with hyphens, 14-07-09 for example, because Windows file names cannot contain
    // colons.
    const QString suggested =
        folder + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")) +
        QStringLiteral("_trace.jsonl");
    const std::optional<QString> path = co_await m_filePicker(suggested);
    if (!self) {
        co_return;
    }
    if (path) {
        m_console.startTrace(*path);
    }
    // Also needed when the choice was cancelled: the console has not changed then, and this is
    // what turns the switch back off.
    refresh();
}

// Static, with the parent widget held in a guarded pointer, so the coroutine depends on no panel
// member while the dialog is open.
QCoro::Task<std::optional<QString>> ProtocolConsolePanel::pickFile(QPointer<QWidget> context,
                                                                   QString suggested) {
    if (!context) {
        co_return std::nullopt;
    }
    QPointer<QFileDialog> dialog = makeFileDialog(context, QStringLiteral("Trace file"), suggested);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("JSON lines (*.jsonl)"));
    dialog->selectFile(suggested);
    const std::optional<QString> chosen = co_await chosenPath(dialog);
    co_return chosen;
}

QString ProtocolConsolePanel::selectedText() const {
    QList<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows()) {
        // rowText() counts rows of the unfiltered model: with a filter on, view row 0 may be model
        // row 12.
        rows.append(m_proxy->mapToSource(index).row());
    }
    if (rows.isEmpty()) {
        for (int row = 0; row < m_proxy->rowCount(); ++row) {
            rows.append(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
        }
    }
    // The selection does not promise any order, so rows picked as 7 and then 3 are copied as 3, 7,
    // in log order.
    std::sort(rows.begin(), rows.end());
    QString text;
    for (const int row : rows) {
        text += m_model->rowText(row) + QLatin1Char('\n');
    }
    return text;
}

void ProtocolConsolePanel::copySelection() const {
    QApplication::clipboard()->setText(selectedText());
}

}  // namespace tagbench::ui
