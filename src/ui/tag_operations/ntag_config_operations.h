#pragma once

#include <QString>
#include <array>
#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

#include "rfid/hf_tag_records.h"
#include "rfid/ntag_mirror_mode.h"
#include "ui/tag_operations/tag_operation_display.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tagbench::ui {

class LabeledSwitch;

// The NTAG configuration pages: access protection, mirroring, NFC counter and modulation. The
// screen loads them from the tag when it opens, saves them all at once, and can lock them for
// good. Calls to the tag are spaced so that the reader keeps up with one command after another.
class NTagConfigOperations : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<bool>()> getNTagConfigsLocked;
        std::function<QCoro::Task<void>()> lockNTagConfigsPermanently;
        std::function<QCoro::Task<rfid::NtagAccessConfiguration>()> getNTagAccessConfig;
        std::function<QCoro::Task<bool>(int page, bool readProtection, int authLimit)>
            setNTagAccessConfig;
        std::function<QCoro::Task<rfid::NtagMirrorConfiguration>()> getNTagMirrorConfig;
        std::function<QCoro::Task<bool>(rfid::NtagMirrorMode mode, int page, int byte)>
            setNTagMirrorConfig;
        std::function<QCoro::Task<rfid::NtagCounterConfiguration>()> getNTagCounterConfig;
        std::function<QCoro::Task<bool>(bool enableNfcCounter, bool enablePasswordProtection)>
            setNTagCounterConfig;
        std::function<QCoro::Task<bool>()> getNTagModulationConfig;
        std::function<QCoro::Task<bool>(bool enableModulation)> setNTagModulationConfig;
    };

    static constexpr std::chrono::milliseconds kCallSpacing{200};

    // onConfigsSaved runs after a save in which every setting was written.
    NTagConfigOperations(Operations operations, std::function<void()> onConfigsSaved,
                         QWidget* parent = nullptr,
                         std::chrono::milliseconds callSpacing = kCallSpacing);

    QString tab() const override { return QStringLiteral("Config"); }

private:
    QCoro::Task<void> load();
    QCoro::Task<void> save();
    QCoro::Task<void> confirmLock();
    // Waits the spacing between two calls; false when the screen closed meanwhile.
    QCoro::Task<bool> pause();
    void showLoadedNumbers();
    void refresh();

    Operations m_operations;
    std::function<void()> m_onConfigsSaved;
    std::chrono::milliseconds m_callSpacing;

    bool m_locked = false;
    rfid::NtagAccessConfiguration m_access{4, false, 0};
    rfid::NtagMirrorConfiguration m_mirror{rfid::NtagMirrorMode::off, 4, 0};
    rfid::NtagCounterConfiguration m_counter{false, false};
    bool m_modulation = false;
    bool m_saving = false;

    QLineEdit* m_accessPage;
    QLineEdit* m_authLimit;
    LabeledSwitch* m_readProtection;
    QComboBox* m_mirrorMode;
    QLineEdit* m_mirrorPage;
    QLineEdit* m_mirrorByte;
    LabeledSwitch* m_counterEnabled;
    LabeledSwitch* m_counterProtected;
    LabeledSwitch* m_modulationEnabled;
    QPushButton* m_save;
    QPushButton* m_lock;
};

}  // namespace tagbench::ui
