#include "ui/tag_operations/dump_restore_operation.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "rfid/hex_string.h"
#include "services/csv/atomic_file_writer.h"
#include "services/tag_operations/memory/bounded_file.h"
#include "ui/controls/file_dialog_answer.h"
#include "ui/controls/icons.h"
#include "ui/controls/question_dialog.h"
#include "ui/tag_operations/result_view.h"
#include "ui/tag_operations/warning_button.h"

namespace tagbench::ui {

namespace {

QString blockList(const QList<int>& blocks) {
    QStringList texts;
    for (const int block : blocks) {
        texts.append(QString::number(block));
    }
    return texts.join(QStringLiteral(", "));
}

}  // namespace

DumpRestoreOperation::DumpRestoreOperation(Operations operations, QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_keysButton(new QPushButton(QStringLiteral("Choose keys file..."), this)),
      m_keysFile(new QLabel(QStringLiteral("Well-known keys only"), this)),
      m_json(new QCheckBox(QStringLiteral("Also write a JSON dump"), this)),
      m_dump(new QPushButton(QStringLiteral("Dump..."), this)),
      m_trailers(new QCheckBox(QStringLiteral("Include trailers and configuration pages"), this)),
      m_restore(new WarningButton(QStringLiteral("Restore..."), this)),
      m_compare(new QPushButton(QStringLiteral("Compare..."), this)),
      m_progress(new QProgressBar(this)),
      m_result(new ResultView(this)) {
    m_keysFile->setTextFormat(Qt::PlainText);
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_dump->setEnabled(bool(m_operations.dump));
    m_restore->setEnabled(bool(m_operations.restore));
    m_compare->setEnabled(bool(m_operations.compare));

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Mifare Classic keys:"), m_keysFile);
    form->addRow(m_keysButton);
    form->addRow(m_json);
    form->addRow(m_dump);
    form->addRow(m_trailers);
    form->addRow(m_restore);
    form->addRow(m_compare);
    form->addRow(QStringLiteral("Progress:"), m_progress);
    form->addRow(QStringLiteral("Result:"), m_result);

    connect(m_keysButton, &QPushButton::clicked, this,
            [this] { rfid::startDetached(chooseKeys(), QStringLiteral("Choosing a keys file")); });
    connect(m_dump, &QPushButton::clicked, this,
            [this] { rfid::startDetached(dump(), QStringLiteral("Dumping a tag")); });
    connect(m_restore, &QPushButton::clicked, this,
            [this] { rfid::startDetached(restore(), QStringLiteral("Restoring a tag")); });
    connect(m_compare, &QPushButton::clicked, this,
            [this] { rfid::startDetached(compare(), QStringLiteral("Comparing a tag")); });
}

void DumpRestoreOperation::setBusy(bool busy) {
    for (QWidget* control :
         {static_cast<QWidget*>(m_dump), static_cast<QWidget*>(m_restore),
          static_cast<QWidget*>(m_compare), static_cast<QWidget*>(m_keysButton)}) {
        control->setDisabled(busy);
    }
    if (!busy) {
        m_dump->setEnabled(bool(m_operations.dump));
        m_restore->setEnabled(bool(m_operations.restore));
        m_compare->setEnabled(bool(m_operations.compare));
    }
}

DumpRestoreOperation::Memory::Progress DumpRestoreOperation::progressShown() {
    const QPointer<QProgressBar> bar(m_progress);
    bar->setRange(0, 1);
    bar->setValue(0);
    return [bar](int done, int total) {
        if (bar) {
            bar->setRange(0, qMax(total, 1));
            bar->setValue(done);
        }
    };
}

QCoro::Task<std::optional<QString>> DumpRestoreOperation::choose(QString title, bool save) {
    QPointer<QFileDialog> dialog = makeFileDialog(this, title, QString());
    if (save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    const std::optional<QString> chosen = co_await chosenPath(dialog);
    co_return chosen;
}

std::optional<services::MfcKeyDictionary> DumpRestoreOperation::keys() {
    services::MfcKeyDictionary dictionary;
    if (m_keysPath.isEmpty()) {
        return dictionary;
    }
    try {
        dictionary.addFile(m_keysPath);
    } catch (const rfid::TagbenchError& e) {
        m_result->setText(e.message());
        return std::nullopt;
    }
    return dictionary;
}

std::optional<QByteArray> DumpRestoreOperation::image(const QString& path) {
    try {
        return services::readImageFile(path);
    } catch (const rfid::TagbenchError& e) {
        m_result->setText(e.message());
    }
    return std::nullopt;
}

QCoro::Task<void> DumpRestoreOperation::chooseKeys() {
    const QPointer<DumpRestoreOperation> self(this);
    auto choosing = choose(QStringLiteral("Choose a keys file"), false);
    const std::optional<QString> chosen = co_await choosing;
    if (!self || !chosen) {
        co_return;
    }
    m_keysPath = *chosen;
    const std::optional<services::MfcKeyDictionary> checked = keys();
    if (!checked) {
        m_keysPath.clear();
        co_return;
    }
    m_keysFile->setText(m_keysPath);
}

QCoro::Task<void> DumpRestoreOperation::dump() {
    const QPointer<DumpRestoreOperation> self(this);
    auto choosing = choose(QStringLiteral("Save the dump as"), true);
    const std::optional<QString> path = co_await choosing;
    if (!self || !path) {
        co_return;
    }
    const std::optional<services::MfcKeyDictionary> dictionary = keys();
    if (!dictionary) {
        co_return;
    }
    const bool json = m_json->isChecked();
    setBusy(true);
    m_result->setText(QStringLiteral("Dumping..."));
    auto dumping = m_operations.dump(*dictionary, progressShown());
    const std::optional<services::HfDump> result = co_await dumping;
    if (!self) {
        co_return;
    }
    setBusy(false);
    if (!result) {
        m_result->setText(QString());
        co_return;
    }
    QString problem = services::AtomicFileWriter::writeNow(*path, result->memory);
    if (problem.isEmpty() && json) {
        problem = services::AtomicFileWriter::writeNow(
            *path + QStringLiteral(".json"), QByteArray::fromStdString(result->toJson().dump(2)));
    }
    QString text =
        problem.isEmpty()
            ? QStringLiteral("Saved %1 blocks to %2").arg(result->layout.blockCount).arg(*path)
            : QStringLiteral("Cannot write %1: %2").arg(*path, problem);
    if (!result->unreadable.isEmpty()) {
        text += QStringLiteral("\nUnreadable blocks (zeros in the image): ") +
                blockList(result->unreadable);
    }
    m_result->setText(text);
}

QCoro::Task<std::optional<DumpRestoreOperation::PickedImage>> DumpRestoreOperation::pickImage(
    QString title) {
    const QPointer<DumpRestoreOperation> self(this);
    auto choosing = choose(std::move(title), false);
    const std::optional<QString> path = co_await choosing;
    if (!self || !path) {
        co_return std::nullopt;
    }
    std::optional<QByteArray> bytes = image(*path);
    std::optional<services::MfcKeyDictionary> dictionary = keys();
    if (!bytes || !dictionary) {
        co_return std::nullopt;
    }
    co_return PickedImage{*path, std::move(*bytes), std::move(*dictionary)};
}

QCoro::Task<void> DumpRestoreOperation::restore() {
    const QPointer<DumpRestoreOperation> self(this);
    auto picking = pickImage(QStringLiteral("Restore which dump?"));
    const std::optional<PickedImage> picked = co_await picking;
    if (!self || !picked) {
        co_return;
    }
    bool confirmed = false;
    const PressAction confirm{[&confirmed] { confirmed = true; }, QStringLiteral("Restore"),
                              std::nullopt};
    auto asking = askBeforeIrreversible(
        this, confirm,
        QStringLiteral("You are about to overwrite the tag's memory with %1.").arg(picked->path));
    co_await asking;
    if (!self || !confirmed) {
        co_return;
    }
    Memory::RestoreOptions options;
    options.trailers = m_trailers->isChecked();
    options.keys = picked->keys;
    options.progress = progressShown();
    // The second question, for trailers or lock bits that cannot be undone.
    const QPointer<QWidget> context(this);
    options.confirmPermanent = [context](QString question) -> QCoro::Task<bool> {
        if (!context) {
            co_return false;
        }
        bool permanent = false;
        const PressAction lock{[&permanent] { permanent = true; }, QStringLiteral("Lock"),
                               icons::lock()};
        auto asking = askBeforeIrreversible(
            context, lock, question + QStringLiteral("\nThis action is irreversible!"));
        co_await asking;
        co_return permanent;
    };
    setBusy(true);
    m_result->setText(QStringLiteral("Restoring..."));
    auto restoring = m_operations.restore(picked->bytes, options);
    const std::optional<Memory::RestoreReport> report = co_await restoring;
    if (!self) {
        co_return;
    }
    setBusy(false);
    if (!report) {
        m_result->setText(QString());
        co_return;
    }
    QString text = QStringLiteral("Restored %1 blocks").arg(report->written);
    if (!report->failed.isEmpty()) {
        text += QStringLiteral("\nFailed blocks: ") + blockList(report->failed);
    }
    m_result->setText(text);
}

QCoro::Task<void> DumpRestoreOperation::compare() {
    const QPointer<DumpRestoreOperation> self(this);
    auto picking = pickImage(QStringLiteral("Compare with which dump?"));
    const std::optional<PickedImage> picked = co_await picking;
    if (!self || !picked) {
        co_return;
    }
    setBusy(true);
    m_result->setText(QStringLiteral("Comparing..."));
    auto comparing = m_operations.compare(picked->bytes, picked->keys, progressShown());
    const std::optional<Memory::Comparison> comparison = co_await comparing;
    if (!self) {
        co_return;
    }
    setBusy(false);
    if (!comparison) {
        m_result->setText(QString());
        co_return;
    }
    if (comparison->differences.isEmpty()) {
        m_result->setText(QStringLiteral("The tag matches the dump"));
        co_return;
    }
    QStringList lines{
        QStringLiteral("%1 blocks differ (dump / tag):").arg(comparison->differences.size())};
    for (const services::BlockDifference& difference : comparison->differences) {
        QString line =
            QStringLiteral("%1: %2 / %3")
                .arg(difference.block)
                .arg(rfid::toHexString(difference.first), rfid::toHexString(difference.second));
        if (comparison->unreadable.contains(difference.block)) {
            line += QStringLiteral(" (unreadable)");
        }
        lines.append(line);
    }
    m_result->setText(lines.join(QLatin1Char('\n')));
}

}  // namespace tagbench::ui
