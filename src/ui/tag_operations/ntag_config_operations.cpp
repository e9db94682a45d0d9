#include "ui/tag_operations/ntag_config_operations.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <utility>
#include <vector>

#include "rfid/detached_task.h"
#include "rfid/signal_or_end.h"
#include "ui/controls/icons.h"
#include "ui/controls/labeled_switch.h"
#include "ui/controls/question_dialog.h"
#include "ui/controls/separator.h"
#include "ui/tag_operations/tag_operation_fields.h"
#include "ui/tag_operations/warning_button.h"

namespace tagbench::ui {

namespace {

// A coarse timer may end up to a twentieth early, which would cut the spacing the reader needs.
// The pause also ends when `screen` goes: its timer is the screen's child, so a screen closed
// meanwhile leaves no waiting frame behind.
QCoro::Task<void> sleepAtLeast(QObject* screen, std::chrono::milliseconds duration) {
    const QPointer<QTimer> timer = new QTimer(screen);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    timer->start(duration);
    auto fired = rfid::signalOrEnd(timer.data(), &QTimer::timeout);
    co_await fired;
    delete timer.data();
}

// After the spacing, reads one setting into `target` when there is a way to read it. False when
// the screen closed meanwhile.
template <typename T>
QCoro::Task<bool> loadSetting(QPointer<QObject> screen, std::chrono::milliseconds spacing,
                              std::function<QCoro::Task<T>()> get, T* target) {
    auto pause = sleepAtLeast(screen.data(), spacing);
    co_await pause;
    if (!screen) {
        co_return false;
    }
    if (get) {
        auto reading = get();
        const T value = co_await reading;
        if (!screen) {
            co_return false;
        }
        *target = value;
    }
    co_return true;
}

QLineEdit* numberEdit(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

LabeledSwitch* settingSwitch(QWidget* parent, const QString& name) {
    auto* control = new LabeledSwitch(QString(), parent);
    control->setObjectName(name);
    return control;
}

// Takes a field's text over into `target` only when it is a decimal number.
void bindNumber(QLineEdit* edit, int* target) {
    // `target` must stay valid for as long as the field can change its text; the callers pass
    // members of the screen that is the field's parent. Typing 12 stores 12, while text that is no
    // number, such as an empty field, leaves the stored number as it was.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [target](const QString& text) {
        if (const std::optional<int> number = decimalValue(text)) {
            *target = *number;
        }
    });
}

}  // namespace

// Builds the controls, connects them to the local copy of the settings and only then starts
// loading, so that numbers arriving from the tag find their connections in place. An operation may
// be an empty function: loading and saving then skip that setting.
NTagConfigOperations::NTagConfigOperations(Operations operations,
                                           std::function<void()> onConfigsSaved, QWidget* parent,
                                           std::chrono::milliseconds callSpacing)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_onConfigsSaved(std::move(onConfigsSaved)),
      m_callSpacing(callSpacing),
      m_accessPage(numberEdit(this, QStringLiteral("accessPageField"))),
      m_authLimit(numberEdit(this, QStringLiteral("authLimitField"))),
      m_readProtection(settingSwitch(this, QStringLiteral("readProtectionSwitch"))),
      m_mirrorMode(new QComboBox(this)),
      m_mirrorPage(numberEdit(this, QStringLiteral("mirrorPageField"))),
      m_mirrorByte(numberEdit(this, QStringLiteral("mirrorByteField"))),
      m_counterEnabled(settingSwitch(this, QStringLiteral("counterEnabledSwitch"))),
      m_counterProtected(settingSwitch(this, QStringLiteral("counterProtectedSwitch"))),
      m_modulationEnabled(settingSwitch(this, QStringLiteral("modulationSwitch"))),
      m_save(new QPushButton(this)),
      m_lock(new WarningButton(QStringLiteral("Permanently lock configs"), this)) {
    // Enter in any field of the screen presses it.
    m_save->setDefault(true);
    m_mirrorMode->setObjectName(QStringLiteral("mirrorModeBox"));
    m_mirrorMode->setAccessibleName(QStringLiteral("Mirror mode"));
    for (const auto& entry : rfid::enumValues<rfid::NtagMirrorMode>()) {
        // The enum value travels as item data, so reading and selecting a mode do not depend on
        // the order of the entries.
        m_mirrorMode->addItem(QString(entry.name), static_cast<int>(entry.value));
    }
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_lock->setObjectName(QStringLiteral("lockConfigsButton"));
    m_lock->setEnabled(bool(m_operations.lockNTagConfigsPermanently));

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Access page"), m_accessPage);
    form->addRow(QStringLiteral("Access auth limit"), m_authLimit);
    form->addRow(QStringLiteral("Access read protection"), m_readProtection);
    form->addRow(horizontalSeparator(this));
    form->addRow(QStringLiteral("Mirror mode"), m_mirrorMode);
    form->addRow(QStringLiteral("Mirror page"), m_mirrorPage);
    form->addRow(QStringLiteral("Mirror byte"), m_mirrorByte);
    form->addRow(horizontalSeparator(this));
    form->addRow(QStringLiteral("Counter enabled"), m_counterEnabled);
    form->addRow(QStringLiteral("Counter protected"), m_counterProtected);
    form->addRow(horizontalSeparator(this));
    form->addRow(QStringLiteral("Modulation enabled"), m_modulationEnabled);
    form->addRow(m_save);
    form->addRow(m_lock);
    // The form's labels stand beside the switches; the switches carry the same words.
    for (auto [toggle, name] : {std::pair{m_readProtection, "Access read protection"},
                                std::pair{m_counterEnabled, "Counter enabled"},
                                std::pair{m_counterProtected, "Counter protected"},
                                std::pair{m_modulationEnabled, "Modulation enabled"}}) {
        toggle->switchButton()->setAccessibleName(QString::fromLatin1(name));
    }

    // From here on each control writes into the copy of the settings. Nothing reaches the tag
    // until save() runs.
    bindNumber(m_accessPage, &m_access.page);
    bindNumber(m_authLimit, &m_access.authLimit);
    bindNumber(m_mirrorPage, &m_mirror.page);
    bindNumber(m_mirrorByte, &m_mirror.byte);
    connect(m_readProtection, &LabeledSwitch::toggled, this,
            [this](bool on) { m_access.readProtection = on; });
    connect(m_counterEnabled, &LabeledSwitch::toggled, this,
            [this](bool on) { m_counter.enabled = on; });
    connect(m_counterProtected, &LabeledSwitch::toggled, this,
            [this](bool on) { m_counter.passwordProtected = on; });
    connect(m_modulationEnabled, &LabeledSwitch::toggled, this,
            [this](bool on) { m_modulation = on; });
    // `activated` fires only for a choice by the user, so the setCurrentIndex() in refresh() does
    // not come back through this handler.
    connect(m_mirrorMode, &QComboBox::activated, this, [this](int index) {
        m_mirror.mode = static_cast<rfid::NtagMirrorMode>(m_mirrorMode->itemData(index).toInt());
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        rfid::startDetached(save(), QStringLiteral("Saving the NTAG configuration"));
    });
    connect(m_lock, &QPushButton::clicked, this, [this] {
        rfid::startDetached(confirmLock(), QStringLiteral("Asking to lock the NTAG configuration"));
    });

    // Shows the default values first. The number fields stay empty until load() has finished,
    // because refresh() does not fill them.
    refresh();
    rfid::startDetached(load(), QStringLiteral("Loading the NTAG configuration"));
}

// Brings the switches, the mirror mode and the save button's text in line with the members; call
// it after changing any of them in code. It leaves the number fields' text alone, since it also
// runs when a save starts and would otherwise replace what the operator has typed.
void NTagConfigOperations::refresh() {
    const bool editable = !m_locked;
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_accessPage, m_authLimit, m_readProtection, m_mirrorMode, m_mirrorPage, m_mirrorByte,
             m_counterEnabled, m_counterProtected, m_modulationEnabled}) {
        control->setEnabled(editable);
    }
    m_readProtection->setValue(m_access.readProtection);
    // findData() gives -1 for a mode that is not in the list, and the box then shows no selection.
    m_mirrorMode->setCurrentIndex(m_mirrorMode->findData(static_cast<int>(m_mirror.mode)));
    m_counterEnabled->setValue(m_counter.enabled);
    m_counterProtected->setValue(m_counter.passwordProtected);
    m_modulationEnabled->setValue(m_modulation);
    m_save->setText(m_saving ? QStringLiteral("Saving...") : QStringLiteral("Save configs"));
}

// Used only after a complete load. Each setText() that changes a field also fires its textChanged
// handler, which stores the same number again and so does no harm.
void NTagConfigOperations::showLoadedNumbers() {
    m_accessPage->setText(QString::number(m_access.page));
    m_authLimit->setText(QString::number(m_access.authLimit));
    m_mirrorPage->setText(QString::number(m_mirror.page));
    m_mirrorByte->setText(QString::number(m_mirror.byte));
}

QCoro::Task<bool> NTagConfigOperations::pause() {
    QPointer<NTagConfigOperations> self(this);
    auto waiting = sleepAtLeast(this, m_callSpacing);
    co_await waiting;
    co_return !self.isNull();
}

// Reads the settings strictly in sequence and stops at the first step that finds the screen gone.
// Each value goes into its member as it arrives, but the controls change only at the end, so a
// load that breaks off leaves them showing the earlier state.
QCoro::Task<void> NTagConfigOperations::load() {
    const QPointer<QObject> self(this);
    const std::chrono::milliseconds spacing = m_callSpacing;
    // The getter and the target are taken from the members right here, which is allowed because
    // the step before has just confirmed that the screen exists. The same holds for the steps
    // below.
    auto locked = loadSetting(self, spacing, m_operations.getNTagConfigsLocked, &m_locked);
    const bool lockedDone = co_await locked;
    if (!lockedDone) {
        co_return;
    }
    auto access = loadSetting(self, spacing, m_operations.getNTagAccessConfig, &m_access);
    const bool accessDone = co_await access;
    if (!accessDone) {
        co_return;
    }
    auto mirror = loadSetting(self, spacing, m_operations.getNTagMirrorConfig, &m_mirror);
    const bool mirrorDone = co_await mirror;
    if (!mirrorDone) {
        co_return;
    }
    auto counter = loadSetting(self, spacing, m_operations.getNTagCounterConfig, &m_counter);
    const bool counterDone = co_await counter;
    if (!counterDone) {
        co_return;
    }
    auto modulation =
        loadSetting(self, spacing, m_operations.getNTagModulationConfig, &m_modulation);
    const bool modulationDone = co_await modulation;
    if (!modulationDone) {
        co_return;
    }
    showLoadedNumbers();
    refresh();
}

QCoro::Task<void> NTagConfigOperations::save() {
    // A second press while saving would interleave two write sequences on the reader.
    if (m_saving) {
        co_return;
    }
    QPointer<NTagConfigOperations> self(this);
    // Set before the first suspension, so a second press already finds it true. It stays true
    // through a reload after a failed write as well.
    m_saving = true;
    refresh();

    // The settings as they are at the press, written one after the other.
    using Write = std::function<QCoro::Task<bool>()>;
    // Each entry owns copies of its setter and its values. Edits made during the pauses therefore
    // do not slip into a save that is under way, and the setter stays alive while its task is
    // suspended.
    std::vector<Write> writes;
    if (const auto& set = m_operations.setNTagAccessConfig) {
        writes.push_back([set, access = m_access] {
            return set(access.page, access.readProtection, access.authLimit);
        });
    }
    if (const auto& set = m_operations.setNTagMirrorConfig) {
        writes.push_back(
            [set, mirror = m_mirror] { return set(mirror.mode, mirror.page, mirror.byte); });
    }
    if (const auto& set = m_operations.setNTagCounterConfig) {
        writes.push_back(
            [set, counter = m_counter] { return set(counter.enabled, counter.passwordProtected); });
    }
    if (const auto& set = m_operations.setNTagModulationConfig) {
        writes.push_back([set, modulation = m_modulation] { return set(modulation); });
    }

    bool allWritten = true;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        // Pauses fall only between writes: four writes have three pauses, 600 ms at the default
        // spacing.
        if (i > 0) {
            auto waiting = pause();
            const bool waitingDone = co_await waiting;
            if (!waitingDone) {
                co_return;
            }
        }
        auto writing = writes[i]();
        const bool written = co_await writing;
        // Has to come before the next round, because pause() is a member call and needs the
        // screen.
        if (!self) {
            co_return;
        }
        // One failure keeps this false for good, yet the loop goes on, so the remaining settings
        // are still written.
        allWritten = allWritten && written;
    }

    if (allWritten) {
        if (m_onConfigsSaved) {
            m_onConfigsSaved();
        }
    } else {
        // Show what the tag holds now rather than what failed to reach it.
        auto reloading = load();
        // load() begins with a pause of its own, which also separates its first read from the last
        // write. It returns nothing, so whether the screen survived has to be checked again here.
        co_await reloading;
        if (!self) {
            co_return;
        }
    }
    m_saving = false;
    refresh();
}

// Prepares the irreversible lock but does not perform it: the call sits in the action handed to
// the question dialog.
QCoro::Task<void> NTagConfigOperations::confirmLock() {
    // A copy, so that the action needs nothing from the screen when it runs.
    const auto lock = m_operations.lockNTagConfigsPermanently;
    if (!lock) {
        co_return;
    }
    // The lock starts as a detached task with its own description, separate from the task that
    // asks the question.
    const PressAction confirm{
        [lock] { rfid::startDetached(lock(), QStringLiteral("Locking the NTAG configuration")); },
        QStringLiteral("Lock"), icons::lock()};
    const QString message = QStringLiteral(
        "You are about to lock the configs permanently.\nThis action is irreversible!");
    auto asking = askBeforeIrreversible(this, confirm, message);
    co_await asking;
}

}  // namespace tagbench::ui
