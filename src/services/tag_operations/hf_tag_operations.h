#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "reader/hf_reader.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/hf_tag_records.h"
#include "rfid/mfc_key_type.h"
#include "rfid/ntag_mirror_mode.h"
#include "services/tag_operations/tag_operation_context.h"
#include "services/tag_operations/tag_operation_runner.h"

namespace tagbench::services {

// The operations on the selected HF tag: blocks, ISO 15693 AFI and DSFID, raw requests, Mifare
// Classic values, keys and access bits, NTAG password, configuration and locks. Each tells the
// operator the outcome and never throws (except readHfTag for a block outside the tag); values
// that could not be obtained come back as the neutral values documented below.
//
// Without an HF reader some operations report their failure and the others do nothing. Without
// a selected HF row every operation reports "No HF tag selected" and sends nothing.
class HfTagOperations {
public:
    HfTagOperations(ReaderDeviceConnector& connector, InventoryNotifier& inventory,
                    SnackBarStateNotifier& snackBar);
    explicit HfTagOperations(TagOperationContext context);

    // ISO 15693 and ISO 14443.

    // The block's data, or "" on failure. Throws HfBlockRangeError, without a notice, when the
    // reader names the block outside the tag's range.
    QCoro::Task<QString> readHfTag(int block);
    QCoro::Task<void> writeHfTagData(int block, QString data,
                                     std::optional<bool> iso15OptionsFlag = std::nullopt);
    QCoro::Task<void> writeAfi(int afi, bool optionFlag);
    QCoro::Task<void> lockAfi(bool optionFlag);
    QCoro::Task<void> writeDsfid(int dsfid, bool optionFlag);
    QCoro::Task<void> lockDsfid(bool optionFlag);
    // The reader's answer as it came, or "" on failure.
    QCoro::Task<QString> sendIso14Request(QString command);
    QCoro::Task<QString> readAlike(QString command);
    QCoro::Task<QString> writeAlike(QString command);

    // Mifare Classic. The value operations after the read rely on the sector authentication of
    // that read; their authKey and keyType are not used. Values are taken as 64-bit numbers so
    // that an amount the tag's four-byte value cannot hold is refused instead of wrapped.

    QCoro::Task<bool> authMfcBlock(int block, QString authKey, rfid::MfcKeyType keyType);
    // Absent when the authentication failed, (-1, -1) when the block is not a value block.
    QCoro::Task<std::optional<rfid::MfcValueBlock>> readMfcBlockValue(int block, QString authKey,
                                                                      rfid::MfcKeyType keyType);
    QCoro::Task<void> writeMfcBlockValue(int block, QString authKey, rfid::MfcKeyType keyType,
                                         qint64 initialValue, int address);
    QCoro::Task<bool> incrementMfcBlockValue(int block, QString authKey, rfid::MfcKeyType keyType,
                                             qint64 value);
    QCoro::Task<bool> decrementMfcBlockValue(int block, QString authKey, rfid::MfcKeyType keyType,
                                             qint64 value);
    QCoro::Task<void> transferMfcBlockValue(int block, QString authKey, rfid::MfcKeyType keyType);
    QCoro::Task<bool> restoreMfcBlockValue(int block, QString authKey, rfid::MfcKeyType keyType);
    // keyType names the key that may write the sector's keys; the block is authenticated with
    // that key as entered in keyA or keyB (authKey is not used). Without access bits only the
    // keys are written.
    QCoro::Task<void> setMfcKeysAndAccessBits(int block, QString authKey, rfid::MfcKeyType keyType,
                                              QString keyA, QString keyB,
                                              std::optional<rfid::MfcAccessBits> accessBits);
    // Absent when the authentication failed, (false, false, true) when the bits could not be read.
    QCoro::Task<std::optional<rfid::MfcAccessBits>> getMfcAccessBits(int block, QString authKey,
                                                                     rfid::MfcKeyType keyType);

    // NTAG. The configuration reads fall back to what the configuration screen shows when nothing
    // could be read; the setters return whether they succeeded.

    QCoro::Task<void> changeNtagPassword(QString password, QString acknowledge);
    // The counter in decimal, or "" on failure or when the tag rejects the password.
    QCoro::Task<QString> readNTagCounter(std::optional<QString> password = std::nullopt);
    // (false, false) on failure.
    QCoro::Task<rfid::NtagCounterConfiguration> getNTagCounterConfig();
    QCoro::Task<bool> setNTagCounterConfig(bool enableNfcCounter, bool enablePasswordProtection);
    // (4, false, 0) on failure.
    QCoro::Task<rfid::NtagAccessConfiguration> getNTagAccessConfig();
    QCoro::Task<bool> setNTagAccessConfig(int page, bool readProtection, int authLimit);
    // (off, 4, 0) on failure.
    QCoro::Task<rfid::NtagMirrorConfiguration> getNTagMirrorConfig();
    QCoro::Task<bool> setNTagMirrorConfig(rfid::NtagMirrorMode mode, int page, int byte);
    QCoro::Task<bool> getNTagModulationConfig();
    QCoro::Task<bool> setNTagModulationConfig(bool enableModulation);
    QCoro::Task<bool> getNTagConfigsLocked();
    QCoro::Task<void> lockNTagConfigsPermanently();
    QCoro::Task<void> lockNTagPagePermanently(int page);
    QCoro::Task<void> lockNTagBlockLockPermanently(int page);

private:
    using Runner = TagOperationRunner<reader::HfReader, rfid::HfInventoryResult>;

    // Notices of the common shape: a failure text followed by the UID, an optional success
    // text followed by the UID.
    static TagNotices notices(std::optional<QString> withoutReader, QString failure,
                              QString success = {});
    // Increment and decrement: the reader only increments, by a signed amount.
    QCoro::Task<bool> changeValue(int block, qint64 value, bool lower, TagNotices notices);
    // Authenticates the block, then asks the reader about it. Nothing when there is no tag
    // operation to run or the authentication failed; `refused` when only the query failed.
    template <typename T>
    QCoro::Task<std::optional<T>> queryAuthenticated(int block, QString authKey,
                                                     rfid::MfcKeyType keyType,
                                                     QString withoutReader, QString failure,
                                                     Runner::Call<T> query, T refused);

    Runner m_runner;
};

}  // namespace tagbench::services
