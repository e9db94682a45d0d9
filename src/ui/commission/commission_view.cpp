/*
 * Builds the commissioning form and connects it to the commissioning service, which runs the
 * series. Edits flow through refreshTemplate, which names the fields and the journal, into
 * refreshPreview, which encodes the first EPC. Start takes the other path: seriesOfForm validates
 * the fields and builds the series, start asks for confirmation if a password is to be set, and
 * the service then runs detached. Changes in the service, the connection or the reader
 * configuration come back through refresh, which enables the widgets and fills the progress box.
 */
#include "ui/commission/commission_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>

#include "rfid/detached_task.h"
#include "rfid/epc_encoder.h"
#include "rfid/epc_identity_parser.h"
#include "rfid/epc_schemes.h"
#include "services/commission/commission_notifier.h"
#include "services/commission/commission_series.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/application_directory_notifier.h"
#include "services/service_registry.h"
#include "ui/commission/epc_boxes.h"
#include "ui/commission/epc_preview.h"
#include "ui/controls/file_dialog_answer.h"
#include "ui/controls/icons.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/question_dialog.h"
#include "ui/frame/theme_palette.h"
#include "ui/tag_operations/tag_operation_fields.h"

namespace tagbench::ui {

namespace {

using Kind = rfid::epc::Kind;
using State = services::CommissionNotifier::State;

constexpr int kMinimumWidth = 900;
constexpr int kPasswordDigits = 8;
constexpr int kMaxPrefixDigits = 12;
constexpr int kMaxSerialDigits = 18;
// One day, 86400 seconds: five digits, which is also the length limit of the wait field.
constexpr int kMaxWaitSeconds = 24 * 3600;
constexpr int kDefaultWaitSeconds = 30;
// A serial file's first line, for the preview: a serial and its line break.
constexpr int kFirstLineBytes = services::CommissionSeries::kMaxSerialLength + 2;

// What the field after the company prefix is called, per kind; empty where the serial follows
// the prefix.
struct ReferenceName {
    Kind kind;
    const char* name;
};
constexpr std::array<ReferenceName, 5> kReferenceNames{{
    {Kind::sgtin, "Item reference or GTIN"},
    {Kind::sscc, ""},
    {Kind::sgln, "Location reference"},
    {Kind::grai, "Asset type"},
    {Kind::giai, ""},
}};

// A kind without a row gets the same empty name as one whose row is empty, so a new kind with a
// reference field needs its own row here.
QString referenceName(Kind kind) {
    for (const ReferenceName& row : kReferenceNames) {
        if (row.kind == kind) {
            return QString::fromLatin1(row.name);
        }
    }
    return QString();
}

// Looks the chosen name up among the schemes. If nothing is found the answer is SGTIN, so callers
// get a usable kind and need no null check.
Kind kindOf(const QComboBox* scheme) {
    const rfid::epc::Scheme* found = rfid::epc::schemeNamed(chosenScheme(scheme));
    return found ? found->kind : Kind::sgtin;
}

ValidatedTextField* namedField(const QString& hint, const char* objectName, QWidget* parent) {
    auto* field = new ValidatedTextField(parent);
    field->setHint(hint);
    field->setObjectName(QString::fromLatin1(objectName));
    return field;
}

// Builds a rule that refuses blank text with the given message and accepts anything else by
// returning nothing. Spaces alone count as blank. The message is moved into the closure, because
// the field keeps using the rule after this call has returned.
ValidatedTextField::Rule requiredRule(QString message) {
    return [message = std::move(message)](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) {
            return message;
        }
        return std::nullopt;
    };
}

// The first serial of a file, for the preview; empty when it cannot be read.
QString firstSerialIn(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // Blank lines at the top are skipped. Each read is capped at kFirstLineBytes, so a file
    // without line breaks is not loaded whole just for the preview; a longer line is cut there.
    // Trimming removes the line break that readLine leaves on.
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(kFirstLineBytes)).trimmed();
        if (!line.isEmpty()) {
            return line;
        }
    }
    return QString();
}

QString resultText(const services::CommissionRecord& record) {
    // Both values go through one arg() call. With two chained calls, a serial read from a file
    // that happens to contain "%2" would be taken for the second placeholder.
    QString text =
        QStringLiteral("Serial %1: %2").arg(record.serial, services::resultWord(record.result));
    if (!record.uri.isEmpty()) {
        text += QStringLiteral(" · ") + record.uri;
    }
    if (!record.error.isEmpty()) {
        text += QStringLiteral(" · ") + record.error;
    }
    return text;
}

}  // namespace

// The registry owns the services and must outlive the view, which keeps references to them. All
// four boxes have to exist before refreshTemplate and refresh run, since these reach across them:
// refreshTemplate, built around the template fields, also writes the journal field of the options
// box and reads the serials for the preview.
CommissionView::CommissionView(services::ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), m_commission(*services.commissionProvider()), m_services(services) {
    setObjectName(QStringLiteral("commissionView"));
    setAccessibleName(QStringLiteral("Commission tags"));
    // Two columns of forms with room for a tag URI.
    setMinimumWidth(kMinimumWidth);
    auto* grid = new QGridLayout(this);
    grid->addWidget(templateBox(), 0, 0);
    grid->addWidget(serialsBox(), 0, 1);
    grid->addWidget(optionsBox(), 1, 0);
    grid->addWidget(progressBox(), 1, 1);

    m_problem = plainLabel(this);
    m_problem->setObjectName(QStringLiteral("commissionProblem"));
    m_problem->setWordWrap(true);
    QPalette errorPalette = m_problem->palette();
    errorPalette.setColor(QPalette::WindowText, errorColour());
    m_problem->setPalette(errorPalette);
    grid->addWidget(m_problem, 2, 0, 1, 2);

    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_pause = new QPushButton(QStringLiteral("Pause"), this);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    // Starting again resumes from the journal and never writes a serial twice: safe to repeat.
    m_start->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {m_start, m_pause, m_stop}) {
        buttons->addWidget(button);
    }
    grid->addLayout(buttons, 3, 0, 1, 2);

    // The click starts a coroutine that may wait for the operator's answer, so it is detached and
    // the slot returns at once.
    connect(m_start, &QPushButton::clicked, this, [this] {
        rfid::startDetached(start(), QStringLiteral("starting a commission series"));
    });
    connect(m_pause, &QPushButton::clicked, this, &CommissionView::togglePause);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_commission.stop(); });
    connect(&m_commission, &services::CommissionNotifier::changed, this, &CommissionView::refresh);
    connect(services.connectionProvider(), &services::ReaderDeviceConnector::changed, this,
            &CommissionView::refresh);
    connect(services.readerConfigProvider(), &services::ReaderConfigNotifier::changed, this,
            &CommissionView::refresh);
    // The boxes connect their signals after setting their initial values, so nothing has filled in
    // the reference label, the journal name or the preview yet. These two calls bring the whole
    // view to its first state.
    refreshTemplate();
    refresh();
}

CommissionView::~CommissionView() {
    // Nobody would see what the series asks for: it ends after the tag in hand.
    m_commission.stop();
}

QWidget* CommissionView::templateBox() {
    auto* box = new QGroupBox(QStringLiteral("Template"), this);
    // No "Default" entry here: its data is an empty name, from which kindOf could not tell the
    // kind of the template.
    m_scheme = ui::schemeBox(false, box);
    m_prefix = digitsField(QStringLiteral("Company prefix"), QString(), box);
    m_prefix->setObjectName(QStringLiteral("companyPrefix"));
    m_prefix->lineEdit()->setMaxLength(kMaxPrefixDigits);
    m_prefix->setRule(requiredRule(QStringLiteral("Please enter the company prefix")));
    // This field has no rule and is not among the fields seriesOfForm validates. Its text is
    // judged when the template is built from it, and a refusal arrives as an exception whose
    // message is shown.
    m_reference = namedField(referenceName(Kind::sgtin), "reference", box);
    m_reference->lineEdit()->setMaxLength(rfid::kMaxEpcInputLength);
    m_filter = ui::filterBox(box);
    m_referenceName = plainLabel(box);

    auto* layout = new QFormLayout(box);
    layout->addRow(plainLabel(QStringLiteral("Scheme:"), box), m_scheme);
    layout->addRow(plainLabel(QStringLiteral("Company prefix:"), box), m_prefix);
    layout->addRow(m_referenceName, m_reference);
    layout->addRow(plainLabel(QStringLiteral("Filter:"), box), m_filter);
    layout->addRow(plainLabel(QStringLiteral("First EPC of the series:"), box));
    m_preview = std::make_unique<EpcPreview>(layout, box);
    // The boxes in m_form are the ones refresh disables while a series is under way, so the form
    // keeps showing the values that the series was started with. The progress box stays out of the
    // list.
    m_form << box;

    // Scheme, prefix and reference also make up the suggested journal name, so they go through
    // refreshTemplate, which ends by refreshing the preview. The filter is not part of that name
    // and needs the preview alone.
    connect(m_scheme, &QComboBox::currentIndexChanged, this, &CommissionView::refreshTemplate);
    connect(m_filter, &QComboBox::currentIndexChanged, this, &CommissionView::refreshPreview);
    connect(m_prefix, &ValidatedTextField::textChanged, this, &CommissionView::refreshTemplate);
    connect(m_reference, &ValidatedTextField::textChanged, this, &CommissionView::refreshTemplate);
    return box;
}

QWidget* CommissionView::serialsBox() {
    auto* box = new QGroupBox(QStringLiteral("Serials"), this);
    // Radio buttons with the same parent exclude each other, so checking one clears the other
    // without a button group. That is why the toggled signal of m_range alone is enough to notice
    // a switch in either direction.
    m_range = new QRadioButton(QStringLiteral("A range"), box);
    m_file = new QRadioButton(QStringLiteral("A file, one serial per line"), box);
    m_range->setChecked(true);
    m_first = digitsField(QStringLiteral("First serial"), QStringLiteral("1"), box);
    m_first->setObjectName(QStringLiteral("firstSerial"));
    m_last = digitsField(QStringLiteral("Last serial"), QStringLiteral("100"), box);
    m_last->setObjectName(QStringLiteral("lastSerial"));
    for (ValidatedTextField* field : {m_first, m_last}) {
        field->lineEdit()->setMaxLength(kMaxSerialDigits);
        field->setRule(requiredRule(QStringLiteral("Please enter a serial number")));
    }
    m_serialFile = namedField(QStringLiteral("Serial file"), "serialFile", box);
    m_serialFile->setRule(requiredRule(QStringLiteral("Please choose the serial file")));
    m_chooseSerialFile = new QPushButton(QStringLiteral("Choose..."), box);
    m_chooseSerialFile->setAccessibleName(QStringLiteral("Choose the serial file"));

    auto* layout = new QFormLayout(box);
    layout->addRow(m_range);
    layout->addRow(plainLabel(QStringLiteral("From:"), box), m_first);
    layout->addRow(plainLabel(QStringLiteral("To:"), box), m_last);
    layout->addRow(m_file);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_serialFile, 1);
    fileRow->addWidget(m_chooseSerialFile, 0, Qt::AlignTop);
    layout->addRow(fileRow);
    m_form << box;

    connect(m_range, &QRadioButton::toggled, this, &CommissionView::refreshPreview);
    // Only the first serial is connected, because the preview shows the first EPC and the last
    // serial has no influence on it.
    connect(m_first, &ValidatedTextField::textChanged, this, &CommissionView::refreshPreview);
    // Entering a path selects the file choice as well. The explicit refresh at the end is needed
    // when that choice was already selected: then no radio button toggles, and the preview would
    // keep the serial of the previous path.
    connect(m_serialFile, &ValidatedTextField::textChanged, this, [this] {
        if (!m_file->isChecked()) {
            m_file->setChecked(true);
        }
        refreshPreview();
    });
    connect(m_chooseSerialFile, &QPushButton::clicked, this, [this] {
        rfid::startDetached(pickSerialFile(this), QStringLiteral("choosing the serial file"));
    });
    return box;
}

QWidget* CommissionView::optionsBox() {
    auto* box = new QGroupBox(QStringLiteral("Options"), this);
    m_password = hexField(QStringLiteral("Access password (optional)"), kPasswordDigits, box);
    m_password->setObjectName(QStringLiteral("accessPassword"));
    m_repeatPassword = hexField(QStringLiteral("Repeat access password"), kPasswordDigits, box);
    m_repeatPassword->setObjectName(QStringLiteral("repeatAccessPassword"));
    m_lock = new QCheckBox(QStringLiteral("Lock the EPC"), box);
    const QAbstractButton* lockBox = m_lock;
    // The rule receives a callable, not the current state, so it can look at the lock box when the
    // password is checked. A plain value would freeze the unchecked state the box has now.
    m_password->setRule(optionalPasswordRule([lockBox] { return lockBox->isChecked(); },
                                             QStringLiteral("Locking the EPC needs a password")));
    m_repeatPassword->setRule(
        repeatsRule(m_password, QStringLiteral("The passwords do not match")));
    m_wait = digitsField(QStringLiteral("Seconds to wait for each tag"),
                         QString::number(kDefaultWaitSeconds), box);
    m_wait->setObjectName(QStringLiteral("waitSeconds"));
    m_wait->lineEdit()->setMaxLength(5);
    // The length limit alone would let through 0 and 99999, so the range is checked here: 1 and
    // 86400 are accepted, 0 and 86401 are refused, and so is text that yields no number.
    m_wait->setRule([](const QString& text) -> std::optional<QString> {
        const std::optional<int> seconds = decimalValue(text);
        if (!seconds || *seconds < 1 || *seconds > kMaxWaitSeconds) {
            return QStringLiteral("Wait between 1 and %1 seconds").arg(kMaxWaitSeconds);
        }
        return std::nullopt;
    });
    m_journal = namedField(QStringLiteral("Journal file"), "journal", box);
    m_journal->setRule(requiredRule(QStringLiteral("Please choose the journal file")));
    m_chooseJournal = new QPushButton(QStringLiteral("Choose..."), box);
    m_chooseJournal->setAccessibleName(QStringLiteral("Choose the journal file"));

    auto* layout = new QFormLayout(box);
    layout->addRow(plainLabel(QStringLiteral("Password:"), box), m_password);
    layout->addRow(plainLabel(QStringLiteral("Repeat:"), box), m_repeatPassword);
    layout->addRow(m_lock);
    layout->addRow(plainLabel(QStringLiteral("Wait (s):"), box), m_wait);
    auto* journalRow = new QHBoxLayout;
    journalRow->addWidget(m_journal, 1);
    journalRow->addWidget(m_chooseJournal, 0, Qt::AlignTop);
    layout->addRow(plainLabel(QStringLiteral("Journal:"), box), journalRow);
    m_form << box;

    // QLineEdit emits textEdited for the operator's own edits but not for setText. The name that
    // refreshTemplate writes into the field therefore does not count as a choice, and listening to
    // textChanged instead would stop the name from following the template after its first update.
    connect(m_journal->lineEdit(), &QLineEdit::textEdited, this,
            [this] { m_journalChosen = true; });
    connect(m_chooseJournal, &QPushButton::clicked, this, [this] {
        rfid::startDetached(pickJournal(this), QStringLiteral("choosing the journal file"));
    });
    return box;
}

QWidget* CommissionView::progressBox() {
    auto* box = new QGroupBox(QStringLiteral("Progress"), this);
    m_progressBar = new QProgressBar(box);
    m_progressBar->setAccessibleName(QStringLiteral("Serials done"));
    // The count is shown by the label below as "n of N", so the bar's own percentage is switched
    // off.
    m_progressBar->setTextVisible(false);
    m_progress = plainLabel(box);
    m_progress->setObjectName(QStringLiteral("progressText"));
    m_rate = plainLabel(box);
    m_rate->setObjectName(QStringLiteral("tagsPerMinute"));
    m_status = plainLabel(box);
    m_status->setObjectName(QStringLiteral("seriesStatus"));
    m_lastTag = plainLabel(box);
    m_lastTag->setObjectName(QStringLiteral("lastTag"));
    m_journalPath = plainLabel(box);
    m_journalPath->setObjectName(QStringLiteral("journalPath"));
    // These lines can hold long values, such as a tag URI or a path, so they wrap and can be
    // selected with the mouse for copying.
    for (QLabel* label : {m_status, m_lastTag, m_journalPath}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    QFont statusFont = m_status->font();
    statusFont.setBold(true);
    m_status->setFont(statusFont);

    auto* layout = new QVBoxLayout(box);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_progress);
    layout->addWidget(m_rate);
    layout->addWidget(m_status);
    layout->addWidget(m_lastTag);
    layout->addWidget(m_journalPath);
    layout->addStretch(1);
    return box;
}

void CommissionView::refreshTemplate() {
    const Kind kind = kindOf(m_scheme);
    const bool withReference = services::takesReference(kind);
    m_referenceName->setText(referenceName(kind) + u':');
    m_reference->setHint(referenceName(kind));
    // Hiding does not clear the field, so a reference typed earlier is there again when the
    // operator returns to a scheme that uses one. Until then the journal name leaves it out.
    m_referenceName->setVisible(withReference);
    m_reference->setVisible(withReference);
    if (!m_journalChosen) {
        // One journal per template: the same template goes on where it stopped, another starts
        // afresh.
        QStringList parts{QStringLiteral("commission"), QString(rfid::epc::kindName(kind)),
                          m_prefix->text().trimmed()};
        if (withReference) {
            parts << m_reference->text().trimmed();
        }
        // A prefix or reference not yet filled in would leave stray dashes in the name. With
        // prefix 4012345 and reference 098765 the name ends in "-4012345-098765.csv"; with the
        // reference still empty it ends in "-4012345.csv".
        parts.removeAll(QString());
        // The directory is joined to the name without a separator, so it has to end with one
        // itself.
        m_journal->setText(m_services.applicationDirectoryProvider()->applicationDirectory() +
                           parts.join(u'-') + QStringLiteral(".csv"));
    }
    refreshPreview();
}

// Runs the same steps as a real series for one serial: template text, parsed pattern, serial put
// in, EPC encoded. A TagbenchError from any of these steps replaces the preview with its message,
// which is normal while a field is half typed.
void CommissionView::refreshPreview() {
    const QString serial =
        m_range->isChecked() ? m_first->text() : firstSerialIn(m_serialFile->text());
    try {
        const Kind kind = kindOf(m_scheme);
        const QString prefix = m_prefix->text().trimmed();
        const QString templateText =
            services::seriesTemplate(kind, prefix, m_reference->text().trimmed());
        // The digits alone do not show where the company prefix ends, so its length is passed
        // along: 7 for 4012345. Parsing comes before the check for a serial, so a mistake in the
        // template is reported even when there is no serial yet.
        const rfid::EpcIdentity pattern =
            rfid::parseEpcIdentity(templateText, static_cast<int>(prefix.size()), true);
        if (serial.isEmpty()) {
            m_preview->showProblem(QStringLiteral("serial: none yet"));
            return;
        }
        m_preview->showEpc(rfid::encodeEpc(rfid::withSerial(pattern, serial),
                                           chosenScheme(m_scheme), chosenFilter(m_filter)));
    } catch (const rfid::TagbenchError& error) {
        m_preview->showProblem(error.message());
    }
}

std::optional<services::CommissionSeries> CommissionView::seriesOfForm() {
    const bool range = m_range->isChecked();
    QList<ValidatedTextField*> fields{m_prefix, m_password, m_repeatPassword, m_wait, m_journal};
    // Only the fields of the chosen source are checked. An empty file path must not block a range,
    // nor an empty range a file.
    fields << (range ? QList<ValidatedTextField*>{m_first, m_last}
                     : QList<ValidatedTextField*>{m_serialFile});
    bool valid = true;
    for (ValidatedTextField* field : fields) {
        // validate() stands on the left so that it runs for every field, and all refusals show at
        // once. With the operands swapped, the first invalid field would keep the later ones from
        // being checked.
        valid = field->validate() && valid;
    }
    if (!valid) {
        return std::nullopt;
    }
    try {
        const QString prefix = m_prefix->text().trimmed();
        // The two ends are joined into the text form that serialRange takes: 1 and 100 become
        // "1-100".
        const QStringList serials =
            range ? services::serialRange(m_first->text() + u'-' + m_last->text())
                  : services::serialFile(m_serialFile->text());
        services::CommissionSeries series = services::makeSeries(
            services::seriesTemplate(kindOf(m_scheme), prefix, m_reference->text().trimmed()),
            static_cast<int>(prefix.size()), chosenScheme(m_scheme), chosenFilter(m_filter),
            serials, m_password->text(), m_lock->isChecked());
        // The wait has passed its rule by now, so it does yield a number; the default merely
        // unwraps the optional.
        series.wait =
            std::chrono::seconds(decimalValue(m_wait->text()).value_or(kDefaultWaitSeconds));
        // An earlier message is cleared only once the series has been built. When a field fails
        // its rule, the function returns before this point and the label keeps its text.
        m_problem->clear();
        return series;
    } catch (const rfid::TagbenchError& error) {
        m_problem->setText(error.message());
        return std::nullopt;
    }
}

// Checks the state, builds the series, makes the journal's folder and hands the series to the
// service. Completion of this task does not mean that the series is done: run() is detached on
// both paths, and its progress comes back through the changed signal.
QCoro::Task<void> CommissionView::start() {
    // One notifier serves the whole program's view of a series, so a start is refused here unless
    // it is idle, whatever the button's state.
    if (m_commission.state() != State::idle) {
        co_return;
    }
    std::optional<services::CommissionSeries> series = seriesOfForm();
    if (!series) {
        co_return;
    }
    const QString journal = m_journal->text();
    // The program's own folder is made on first use.
    QDir().mkpath(QFileInfo(journal).absolutePath());
    services::CommissionNotifier* commission = &m_commission;
    // Without a password there is nothing to confirm: none is set on the tags, and the form's
    // password rule is given the lock box so that locking requires one too.
    if (series->accessPassword.isEmpty()) {
        rfid::startDetached(commission->run(std::move(*series), journal),
                            QStringLiteral("commissioning a series"));
        co_return;
    }
    const services::CommissionSeries chosen = std::move(*series);
    // The action holds its own copies of the series and the journal path, and a pointer to the
    // service instead of to this view. What it starts is what was validated, even if the form has
    // changed since.
    PressAction confirm{[commission, chosen, journal] {
                            rfid::startDetached(commission->run(chosen, journal),
                                                QStringLiteral("commissioning a series"));
                        },
                        QStringLiteral("Start"), icons::lock()};
    QString message = chosen.lockEpc
                          ? QStringLiteral(
                                "You are about to set the access password of every tag of the "
                                "series and lock its EPC.\nWithout the password their EPCs cannot "
                                "be written again.")
                          : QStringLiteral(
                                "You are about to set the access password of every tag of the "
                                "series.\nLocking and unlocking them will need the password.");
    // Waits for the question to be dealt with. The series starts only from within the confirm
    // action, so dismissing the question writes nothing.
    auto asked = askBeforeIrreversible(this, std::move(confirm), std::move(message));
    co_await asked;
}

// One button serves both directions, and refresh sets its text from the same state. It is disabled
// while idle, so the pause branch is meant for a series under way.
void CommissionView::togglePause() {
    if (m_commission.state() == State::paused) {
        m_commission.resume();
    } else {
        m_commission.pause();
    }
}

// Redraws everything that depends on the services from their current state instead of tracking
// what changed. It can therefore serve three different signals and be called at any time once the
// widgets exist.
void CommissionView::refresh() {
    const State state = m_commission.state();
    const bool idle = state == State::idle;
    const std::optional<services::ReaderOffer> offer =
        m_services.readerConfigProvider()->readerOffer();
    const bool uhfReader = m_services.connectionProvider()->connectionState() ==
                               services::DeviceConnectionState::connected &&
                           offer && offer->uhf;
    for (QWidget* part : m_form) {
        part->setEnabled(idle);
    }
    // Starting needs an idle service and a UHF reader. Pause and Stop depend on the series alone,
    // so the operator can still end it after the reader has been disconnected.
    m_start->setEnabled(idle && uhfReader);
    m_pause->setEnabled(!idle);
    m_pause->setText(state == State::paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    m_stop->setEnabled(!idle);

    const int total = m_commission.total();
    // QProgressBar shows a moving busy indicator when minimum and maximum are both 0. Before the
    // first series the total is 0, so the maximum is raised to 1 and the bar stays empty.
    m_progressBar->setRange(0, qMax(total, 1));
    m_progressBar->setValue(m_commission.done());
    m_progress->setText(QStringLiteral("%1 of %2").arg(m_commission.done()).arg(total));
    m_rate->setText(
        QStringLiteral("Tags per minute: %1").arg(m_commission.tagsPerMinute(), 0, 'f', 1));
    QString status = m_commission.status();
    // The hint replaces the service's status only while idle. During a series the service's own
    // text stays, even if the connection drops.
    if (idle && !uhfReader) {
        status = QStringLiteral("Connect a UHF reader to commission tags");
    }
    m_status->setText(status);
    const std::optional<services::CommissionRecord>& last = m_commission.lastRecord();
    m_lastTag->setText(QStringLiteral("Last tag: ") +
                       (last ? resultText(*last) : QStringLiteral("none yet")));
    const QString journal = m_commission.journalPath();
    m_journalPath->setText(QStringLiteral("Journal: ") +
                           (journal.isEmpty() ? QStringLiteral("none yet") : journal));
}

// Static and given a guarded pointer, because the view may be destroyed while the dialog is open.
// A QCoro task runs at once up to its first suspension, so self is still valid while the dialog is
// set up; after the co_await it has to be tested again.
QCoro::Task<void> CommissionView::pickSerialFile(QPointer<CommissionView> self) {
    QPointer<QFileDialog> dialog = makeFileDialog(
        self, QStringLiteral("Serial file"), QFileInfo(self->m_serialFile->text()).absolutePath());
    dialog->setFileMode(QFileDialog::ExistingFile);
    const std::optional<QString> chosen = co_await chosenPath(dialog);
    if (self && chosen) {
        self->m_serialFile->setText(*chosen);
        // A changed path already selects the file choice through the field's signal. This line
        // covers picking the path that is in the field already, where the text does not change.
        self->m_file->setChecked(true);
    }
}

// Follows the same pattern as pickSerialFile: self is used freely before the co_await and tested
// after it. A cancelled dialog gives no path and leaves both the field and m_journalChosen as they
// were.
QCoro::Task<void> CommissionView::pickJournal(QPointer<CommissionView> self) {
    const QFileInfo current(self->m_journal->text());
    QPointer<QFileDialog> dialog =
        makeFileDialog(self, QStringLiteral("Journal file"), current.absolutePath());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // An existing journal is not replaced: the series goes on after its last serial.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setNameFilter(QStringLiteral("CSV files (*.csv)"));
    dialog->selectFile(current.fileName());
    const std::optional<QString> chosen = co_await chosenPath(dialog);
    if (self && chosen) {
        // Has to be set by hand, since setText does not emit textEdited. Without it, the next
        // change of the template would overwrite the chosen path with a suggested name.
        self->m_journalChosen = true;
        self->m_journal->setText(*chosen);
    }
}

}  // namespace tagbench::ui
