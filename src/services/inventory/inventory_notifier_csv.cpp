// CSV export and logging of the inventory service.
#include <QDateTime>

#include "services/csv/atomic_file_writer.h"
#include "services/csv/csv_file_name.h"
#include "services/csv/csv_log_writer.h"
#include "services/csv/csv_table.h"
#include "services/frame/application_directory_notifier.h"
#include "services/inventory/inventory_notifier.h"

namespace tagbench::services {

void InventoryNotifier::setContLoggingEnabled(bool enabled) {
    m_contLoggingEnabled = enabled;
    emit changed();
}

// Joins the folder the operator picks with a name made from the time after the pick. No value
// means that nothing is to be written: a missing picker is logged, a cancelled choice is silent.
QCoro::Task<std::optional<QString>> InventoryNotifier::chooseCsvPath() {
    if (!m_folderPicker) {
        m_report.logError(QStringLiteral("No folder picker is installed; nothing is written"));
        co_return std::nullopt;
    }
    // No ?: in a statement that awaits (HACKING.md, "Coroutines").
    QString initialFolder;
    if (m_services.applicationDirectory) {
        initialFolder = co_await m_services.applicationDirectory->getApplicationDirectory();
    }
    const std::optional<QString> folder =
        co_await m_folderPicker(initialFolder, QStringLiteral("Select save location"));
    if (!folder) {
        co_return std::nullopt;
    }
    co_return csvFilePath(*folder, QDateTime::currentDateTime());
}

// Writes the table in three steps of the file writer: begin, append for each piece, commit. A
// failure in these steps is not thrown on but logged, shown if showSnackBar is set, and passed to
// onError. A cancelled folder choice ends the task before them and does not call onError.
QCoro::Task<void> InventoryNotifier::exportToCsv(std::optional<QString> filePath, bool showSnackBar,
                                                 std::function<void()> onError) {
    if (!filePath) {
        filePath = co_await chooseCsvPath();
        if (!filePath) {
            co_return;
        }
    }
    const QString path = *filePath;
    try {
        QStringList columns;
        for (const rfid::TableHeaderElementPtr& header : m_availableHeaders) {
            // Optional columns are written only while selected, the others even when hidden. With
            // A, B and an optional C offered and only A selected, the file holds A and B.
            if (!rfid::isOptionalColumn(header->name) || m_selectedHeaders.contains(header)) {
                columns.append(header->name);
            }
        }
        // Written as it is made: the text of a million rows is some 50 MB.
        const std::shared_ptr<AtomicFileWriter::Pieces> file = m_fileWriter->begin(path);
        // Holding the file by reference works because the variable lives in this coroutine's
        // frame, which outlasts the awaited csvTextInPieces.
        const CsvPieceSink toFile = [this, &file](QByteArray piece) {
            return m_fileWriter->append(file, std::move(piece));
        };
        co_await csvTextInPieces(columns, m_results.rows(), toFile);
        // Reached only when the whole text has gone through; an exception before it skips the
        // commit.
        co_await m_fileWriter->commit(file);
        if (showSnackBar) {
            m_report.showInfo(QStringLiteral("Successfully exported data to ") + path);
        }
    } catch (...) {
        m_report.logError(QStringLiteral("Could not export data to csv"), std::current_exception());
        if (showSnackBar) {
            m_report.showError(QStringLiteral("Could not export data to csv"));
        }
        if (onError) {
            onError();
        }
    }
}

// Sets up a writer whose job is a full export to one chosen file; from then on each merged batch
// asks it for a rewrite through m_loggingCallback. A cancelled choice leaves a log that is already
// running as it was.
QCoro::Task<void> InventoryNotifier::startCsvLogging() {
    const std::optional<QString> chosen = co_await chooseCsvPath();
    if (!chosen) {
        co_return;
    }
    // Every rewrite of this logging run goes to this one file.
    const QString path = *chosen;
    if (m_logWriter) {
        m_logWriter->stop();
    }
    // Tells runs apart in the failure handler. If a write of run 1 fails after run 2 has begun,
    // the handler compares 1 with 2 and returns, so run 2 goes on.
    const int run = ++m_logRun;
    m_logWriter = std::make_shared<CsvLogWriter>([this, path, run]() {
        return exportToCsv(path, false, [this, run] {
            // The last write of a run that was stopped meanwhile must not end the next run.
            if (run != m_logRun || !m_loggingCallback) {
                return;
            }
            m_report.showError(QStringLiteral("Could not export data to csv. Stopping logging."));
            stopCsvLogging(false);
        });
    });
    // Held weakly, so the callback does not keep a replaced writer alive; once the writer is gone,
    // a call does nothing.
    m_loggingCallback = [writer = std::weak_ptr<CsvLogWriter>(m_logWriter)] {
        if (const auto running = writer.lock()) {
            running->request();
        }
    };
    m_report.showInfo(QStringLiteral("Logging started to file ") + path + u'.');
    emit changed();
}

void InventoryNotifier::stopCsvLogging(bool showSnackBar) {
    m_loggingCallback = nullptr;
    // The stopped writer stays in m_logWriter, so that csvLogSettled() can still wait for it.
    if (m_logWriter) {
        m_logWriter->stop();
    }
    if (showSnackBar) {
        m_report.showInfo(QStringLiteral("Logging stopped."));
    }
    emit changed();
}

QCoro::Task<void> InventoryNotifier::csvLogSettled() {
    // The local copy keeps this writer alive through the wait, even if startCsvLogging replaces
    // m_logWriter meanwhile. Without a writer the task ends at once.
    if (const std::shared_ptr<CsvLogWriter> writer = m_logWriter) {
        co_await writer->settled();
    }
}

}  // namespace tagbench::services
