#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "device/comm/comm_interface.h"
#include "reader/parser/parser.h"
#include "reader/reader_exceptions.h"
#include "reader/settings/reader_settings.h"
#include "rfid/hf_tag.h"
#include "rfid/inventory_result.h"
#include "rfid/tag_type.h"
#include "rfid/uhf_inv_settings.h"

namespace tagbench::reader {

// One batch of the inventory stream: the rows of one finished continuous-inventory round.
using InventoryBatch = QList<std::shared_ptr<rfid::InventoryResult>>;

// How a failed command reaches the caller.
enum class ErrorWrapping {
    // Reader errors keep their kind; anything else becomes a ReaderException with its text.
    foreignOnly,
    // Every error becomes a plain ReaderException with its text (time-outs included).
    all,
};

// The inventories a reader may run: the plain one of every family, and the AT UHF family's
// inventory over the multiplexed antennas and its report (one row per tag with its counts).
enum class InventoryMode { plain, mux, report };

// What else a reader may offer the services; they ask `Reader::offers` before they call.
enum class ReaderFeature {
    inventorySwitches,  // TID, RSSI, fast start, only new tags: get/setInventorySettings
    antennaChoice,      // setInvAntenna
    outputs,            // setOutputStates
    inputs,             // getInputStates
    feedback,           // playFeedback
    tagTypes,           // detectTagTypes, selectTag, deselectTag
    readerMode,         // setMode
};

// The base of every reader: one AT parser over one transport, the settings record of the model,
// and the broadcast inventory stream (the batchReceived signal: a batch reaches exactly the
// receivers connected at the moment it is published).
class Reader : public QObject {
    Q_OBJECT
public:
    ~Reader() override;

    QCoro::Task<CmdExitCode> sendCommand(const QString& command, int timeoutMs,
                                         QList<ParserResponse> responses);
    QCoro::Task<bool> connect(device::ErrorCallback onError = {});
    QCoro::Task<void> disconnect();
    // For the owner that is done with this reader: a command still waiting ends as timed out
    // now, as its timer would end it later, so that its callers' frames (which hold the reader)
    // end too instead of outliving the link that could have answered them.
    void abandon() { m_parser.finishCommand(CmdExitCode::timeout); }
    // Events are matched in registration order; the first matching prefix takes the line.
    void registerEvent(ParserResponse response);

    // Reads the device's current settings into the settings record.
    virtual QCoro::Task<void> loadDeviceSettings() = 0;

    // What the services may ask of any reader. A reader answers for its own family; an operation
    // it does not offer throws a ReaderException saying so.
    virtual bool offers(ReaderFeature feature) const;
    virtual bool offersInventory(InventoryMode mode) const;
    virtual QCoro::Task<InventoryBatch> takeInventory(InventoryMode mode);
    // The rounds of a continuous inventory arrive through batchReceived.
    virtual QCoro::Task<void> startInventory(InventoryMode mode);
    virtual QCoro::Task<void> stopInventory(InventoryMode mode);
    // The columns of this reader's rows, the optional ones included; the switches and the number
    // of antennas matter to UHF rows only.
    virtual QStringList inventoryColumns(bool withTid, bool withRssi, int antennas) const;

    virtual QCoro::Task<rfid::UhfInvSettings> getInventorySettings();
    virtual QCoro::Task<void> setInventorySettings(rfid::UhfInvSettings settings);
    // Counted from 1.
    virtual QCoro::Task<void> setInvAntenna(int antenna);
    virtual QCoro::Task<void> setOutputStates(QList<bool> states);
    // Reads the input pins into the settings record (index 0 is pin 1, true = high).
    virtual QCoro::Task<QList<bool>> getInputStates();
    virtual QCoro::Task<void> playFeedback(int feedback);
    virtual QCoro::Task<QHash<QString, rfid::TagType>> detectTagTypes();
    virtual QCoro::Task<void> selectTag(rfid::HfTag tag);
    virtual QCoro::Task<void> deselectTag();
    // "AUTO", "ISO15" or "ISO14A".
    virtual QCoro::Task<void> setMode(QString mode);

    ReaderSettings& settings() { return *m_settings; }
    const ReaderSettings& settings() const { return *m_settings; }
    device::CommInterface* transport() const { return m_parser.transport(); }

    // One or more of 0-9, a-f, A-F and nothing else.
    static bool isHex(const QString& text);
    // Characters 0x20 to 0x7E only: nothing that could end a command line early.
    static bool isPrintableAscii(const QString& text);

    // The text a caught error shows as a ReaderException: reader errors keep their message, the
    // parser's errors read "Exception: " + message.
    static QString errorText(const std::exception_ptr& error);

signals:
    void batchReceived(const tagbench::reader::InventoryBatch& batch);

protected:
    Reader(device::CommInterface* transport, std::unique_ptr<ReaderSettings> settings,
           QObject* parent = nullptr);

    // The one way an operation talks to the device: send the command, let `judge` turn the exit
    // code (and whatever the response handlers remembered) into success or a reader error, and
    // wrap every other failure as `wrapping` says. A command with characters outside printable
    // ASCII is refused before anything is sent.
    QCoro::Task<void> runCommand(QString command, int timeoutMs, QList<ParserResponse> responses,
                                 std::function<void(CmdExitCode)> judge,
                                 ErrorWrapping wrapping = ErrorWrapping::foreignOnly);

    [[noreturn]] static void rethrowAsReaderError(const std::exception_ptr& error,
                                                  ErrorWrapping wrapping);

    void publishBatch(const InventoryBatch& batch) { emit batchReceived(batch); }

    // A family's own rows as one batch of the table's rows.
    template <typename Row>
    static QCoro::Task<InventoryBatch> asBatch(QCoro::Task<QList<std::shared_ptr<Row>>> task) {
        const QList<std::shared_ptr<Row>> rows = co_await std::move(task);
        co_return InventoryBatch(rows.cbegin(), rows.cend());
    }

    ParserAt& parser() { return m_parser; }

private:
    ParserAt m_parser;
    std::unique_ptr<ReaderSettings> m_settings;
};

}  // namespace tagbench::reader
