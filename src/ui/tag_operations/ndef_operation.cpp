#include "ui/tag_operations/ndef_operation.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "rfid/ndef/ndef_error.h"
#include "rfid/ndef/ndef_records.h"
#include "rfid/ndef/ndef_wifi.h"
#include "services/tag_operations/memory/bounded_file.h"
#include "ui/controls/file_dialog_answer.h"
#include "ui/controls/icons.h"
#include "ui/controls/question_dialog.h"
#include "ui/tag_operations/result_view.h"
#include "ui/tag_operations/warning_button.h"

namespace tagbench::ui {

namespace {

enum Kind { kUri, kText, kWifi, kVcard };
constexpr qsizetype kMaxVcardBytes = 32 * 1024;

// The label of the value field for each kind.
const char* const kValueLabels[] = {"URI:", "Text:", "SSID:", "vCard file:"};

}  // namespace

QString ndefRecordsText(const QList<rfid::NdefRecord>& records) {
    if (records.isEmpty()) {
        return QStringLiteral("No records");
    }
    QStringList lines;
    for (const rfid::NdefRecord& record : records) {
        const rfid::NdefRecordView view = rfid::describeNdefRecord(record);
        lines.append(view.kind);
        for (const auto& [name, value] : view.fields) {
            lines.append(QStringLiteral("  %1: %2").arg(name, value));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

NdefOperation::NdefOperation(Operations operations, QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_read(new QPushButton(QStringLiteral("Read"), this)),
      m_records(new ResultView(this)),
      m_kind(new QComboBox(this)),
      m_value(new QLineEdit(this)),
      m_language(new QLineEdit(QStringLiteral("en"), this)),
      m_auth(new QComboBox(this)),
      m_key(new QLineEdit(this)),
      m_chooseVcard(new QPushButton(QStringLiteral("Choose vCard..."), this)),
      m_write(new QPushButton(QStringLiteral("Write"), this)),
      m_readOnly(new WarningButton(QStringLiteral("Make read-only"), this)),
      m_problem(new QLabel(this)),
      m_form(new QFormLayout(this)) {
    m_kind->addItems({QStringLiteral("URI"), QStringLiteral("Text"), QStringLiteral("Wi-Fi"),
                      QStringLiteral("vCard")});
    m_auth->addItems({QStringLiteral("WPA2"), QStringLiteral("WPA"), QStringLiteral("OPEN")});
    m_kind->setAccessibleName(QStringLiteral("Record"));
    m_auth->setAccessibleName(QStringLiteral("Authentication"));
    // The key is a secret: never shown while typed.
    m_key->setEchoMode(QLineEdit::Password);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    m_read->setEnabled(bool(m_operations.readNdef));
    m_write->setEnabled(bool(m_operations.writeNdef));
    m_readOnly->setEnabled(bool(m_operations.makeNdefReadOnly));

    m_form->addRow(m_read);
    m_form->addRow(QStringLiteral("Records:"), m_records);
    m_form->addRow(QStringLiteral("Record:"), m_kind);
    m_form->addRow(QLatin1String(kValueLabels[kUri]), m_value);
    m_form->addRow(QStringLiteral("Language:"), m_language);
    m_form->addRow(QStringLiteral("Authentication:"), m_auth);
    m_form->addRow(QStringLiteral("Key:"), m_key);
    m_form->addRow(m_chooseVcard);
    m_form->addRow(m_problem);
    m_form->addRow(m_write);
    m_form->addRow(m_readOnly);
    showKind();

    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { showKind(); });
    connect(m_read, &QPushButton::clicked, this,
            [this] { rfid::startDetached(read(), QStringLiteral("Reading NDEF")); });
    connect(m_write, &QPushButton::clicked, this,
            [this] { rfid::startDetached(write(), QStringLiteral("Writing NDEF")); });
    connect(m_chooseVcard, &QPushButton::clicked, this,
            [this] { rfid::startDetached(chooseVcard(), QStringLiteral("Choosing a vCard")); });
    connect(m_readOnly, &QPushButton::clicked, this, [this] {
        rfid::startDetached(makeReadOnly(), QStringLiteral("Making NDEF read-only"));
    });
}

void NdefOperation::showKind() {
    const int kind = m_kind->currentIndex();
    if (auto* label = qobject_cast<QLabel*>(m_form->labelForField(m_value))) {
        label->setText(QLatin1String(kValueLabels[kind]));
    }
    m_value->setAccessibleName(QString::fromLatin1(kValueLabels[kind]).chopped(1));
    m_value->setReadOnly(kind == kVcard);
    m_form->setRowVisible(m_language, kind == kText);
    m_form->setRowVisible(m_auth, kind == kWifi);
    m_form->setRowVisible(m_key, kind == kWifi);
    m_form->setRowVisible(m_chooseVcard, kind == kVcard);
    m_problem->clear();
}

QCoro::Task<void> NdefOperation::read() {
    const QPointer<NdefOperation> self(this);
    m_records->setText(QStringLiteral("Reading..."));
    auto reading = m_operations.readNdef();
    const std::optional<services::HfTagMemory::NdefContent> content = co_await reading;
    if (!self) {
        co_return;
    }
    if (!content) {
        m_records->setText(QString());
        co_return;
    }
    QString text = ndefRecordsText(content->records);
    if (!content->capability.writable) {
        text += QStringLiteral("\n(read-only)");
    }
    m_records->setText(text);
}

QCoro::Task<void> NdefOperation::write() {
    const QPointer<NdefOperation> self(this);
    QList<rfid::NdefRecord> records;
    QByteArray secret;
    try {
        switch (m_kind->currentIndex()) {
            case kUri:
                records.append(rfid::ndefUriRecord(m_value->text()));
                break;
            case kText:
                records.append(rfid::ndefTextRecord(m_value->text(), m_language->text()));
                break;
            case kWifi: {
                rfid::WifiCredential credential;
                credential.ssid = m_value->text();
                credential.authentication = m_auth->currentText();
                credential.key = m_key->text().toUtf8();
                records.append(rfid::ndefWifiRecord(credential));
                secret = credential.key;
                break;
            }
            default: {
                const QByteArray vcard = services::readRegularFile(m_value->text(), kMaxVcardBytes,
                                                                   QStringLiteral("vCard"));
                records.append(rfid::ndefVcardRecord(vcard));
                break;
            }
        }
    } catch (const rfid::TagbenchError& e) {
        m_problem->setText(e.message());
        co_return;
    }
    m_problem->clear();
    auto writing = m_operations.writeNdef(records, secret);
    co_await writing;
    if (!self) {
        co_return;
    }
}

QCoro::Task<void> NdefOperation::chooseVcard() {
    const QPointer<NdefOperation> self(this);
    QPointer<QFileDialog> dialog =
        makeFileDialog(this, QStringLiteral("Choose a vCard"), QString());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(
        {QStringLiteral("vCards (*.vcf *.vcard)"), QStringLiteral("All files (*)")});
    const std::optional<QString> chosen = co_await chosenPath(dialog);
    if (self && chosen) {
        m_value->setText(*chosen);
    }
}

QCoro::Task<void> NdefOperation::makeReadOnly() {
    const std::function<QCoro::Task<bool>()> lock = m_operations.makeNdefReadOnly;
    if (!lock) {
        co_return;
    }
    const PressAction confirm{
        [lock] { rfid::startDetached(lock(), QStringLiteral("Making NDEF read-only")); },
        QStringLiteral("Lock"), icons::lock()};
    auto asking = askBeforeIrreversible(
        this, confirm,
        QStringLiteral("You are about to make the tag's NDEF message read-only.\n"
                       "This action is irreversible!"));
    co_await asking;
}

}  // namespace tagbench::ui
