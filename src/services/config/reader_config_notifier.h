#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "rfid/config_element.h"
#include "rfid/hf_reader_mode.h"
#include "rfid/uhf_inv_settings.h"
#include "services/config/reader_offer.h"
#include "services/frame/operator_reporter.h"

namespace tagbench::services {

// The connected reader's settings as the views see them, and the actions that change them.
// Almost everything is read live from the current reader's settings record; the service keeps
// only the UHF inventory switches it last read or sent. Nothing here throws to the caller: every
// failure is logged and, where the operator must know, shown as one line.
class ReaderConfigNotifier : public QObject {
    Q_OBJECT
public:
    // Reached at the moment of each call, never cached, so a reconnect is always seen.
    struct Services {
        // The connector's current reader, or nullptr. Each operation keeps the reader it took
        // until it is done, so a disconnect meanwhile cannot pull it away mid-command.
        std::function<std::shared_ptr<reader::Reader>()> reader;
        // The connected device's hardware name, for the log line of a missing reader.
        std::function<QString()> hardwareName;
        // The inventory service's column rebuild, so the table follows the TID / RSSI switches.
        std::function<void()> reloadAvailableHeaders;
        SnackBarStateNotifier* snackBar = nullptr;
        LoggingNotifier* log = nullptr;
    };

    explicit ReaderConfigNotifier(Services services, QObject* parent = nullptr);

    // Last switches read from or sent to the connected UHF reader; absent from the start of each
    // connect until they are read, never those of an earlier connection.
    std::optional<rfid::UhfInvSettings> invSettings() const;

    int antennaCount() const;
    int inventoryAntenna() const;  // counted from 1
    bool hasBeeper() const;
    // What the screens show for the connected reader; absent without a reader.
    std::optional<ReaderOffer> readerOffer() const;
    std::optional<rfid::HfReaderMode> hfReaderMode() const;
    bool withTid() const;
    bool withRssi() const;
    // Flip one switch, rebuild the columns at once and send the switches without waiting; a
    // failed write flips the switch back.
    void setWithTid(bool on);
    void setWithRssi(bool on);
    // Index 0 is pin 1. Empty without a reader.
    QList<bool> outputStates() const;
    QList<bool> inputStates() const;

    // The reader's configuration elements, built anew on every call; absent without a reader.
    std::optional<rfid::ConfigElementList> config() const;
    // There are elements and the record knows every value they are built from.
    bool isConfigAvailable() const;

    // Called by the inventory service once the connector reports `connected`: forgets the
    // switches, then loads the device settings and then the switches, one after the other.
    QCoro::Task<void> onConnected();
    QCoro::Task<void> checkDeviceSettings();
    QCoro::Task<void> checkInventorySettings();

    // Writes one element through its setter; true when the reader accepted it.
    QCoro::Task<bool> changeConfigValue(rfid::ConfigElementPtr element);
    // Both indexes are 0-based; out-of-range indexes do nothing.
    QCoro::Task<void> toggleAntenna(int index);
    QCoro::Task<void> toggleOutput(int index);
    // Reads the input pins again into the reader's record, and tells changed() when they differ.
    // False without inputs or when the read failed (shown and logged).
    QCoro::Task<bool> readInputStates();
    // Drives output `index` (0-based) to the level and sends the others as last read or set; the
    // record follows only when the reader took it. False without such an output or when the
    // reader refused (shown and logged).
    QCoro::Task<bool> setOutputState(int index, bool high);
    QCoro::Task<void> playPositiveFeedback();
    QCoro::Task<void> playNegativeFeedback();
    // No mode does nothing.
    QCoro::Task<void> setHfReaderMode(std::optional<rfid::HfReaderMode> mode);
    // Sends the switches; the flags name the switch just flipped, which a failure flips back.
    QCoro::Task<void> changeInvSettings(bool changedWithRssi = false, bool changedWithTid = false);
    // For a caller that changes the switches for a while and must put back exactly what was
    // there: reads all four from the UHF reader (absent on failure, which is logged, or with
    // another kind of reader), and writes all four as given. A write keeps the columns and the
    // record in step with the reader; its failure is shown to the operator.
    QCoro::Task<std::optional<rfid::UhfInvSettings>> readInvSettings();
    QCoro::Task<bool> writeInvSettings(rfid::UhfInvSettings switches);

signals:
    void changed();

private:
    std::shared_ptr<reader::Reader> currentReader() const { return m_report.currentReader(); }
    void reloadHeaders() const;
    QCoro::Task<void> playFeedback(int code);

    // The switches, when they were read from the connected reader.
    const rfid::UhfInvSettings* switches() const;

    Services m_services;
    OperatorReporter m_report;
    std::optional<rfid::UhfInvSettings> m_invSettings;
    std::weak_ptr<reader::Reader> m_switchesOf;
};

}  // namespace tagbench::services
