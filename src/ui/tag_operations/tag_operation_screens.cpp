#include "ui/tag_operations/tag_operation_screens.h"

#include <optional>

#include "rfid/hf_inventory_result.h"
#include "rfid/tag_type.h"
#include "rfid/uhf_inventory_result.h"
#include "services/config/reader_offer.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/service_registry.h"
#include "services/tag_operations/hf_tag_operations.h"
#include "services/tag_operations/memory/hf_memory_layout.h"
#include "services/tag_operations/memory/hf_tag_memory.h"
#include "services/tag_operations/tag_operation_activity.h"
#include "services/tag_operations/uhf_tag_operations.h"
#include "ui/tag_operations/dump_restore_operation.h"
#include "ui/tag_operations/hf_read_operation.h"
#include "ui/tag_operations/hf_write_operation.h"
#include "ui/tag_operations/iso14_request_operation.h"
#include "ui/tag_operations/iso15_afi_operations.h"
#include "ui/tag_operations/iso15_dsfid_operations.h"
#include "ui/tag_operations/iso15_request_operations.h"
#include "ui/tag_operations/mfc_key_operations.h"
#include "ui/tag_operations/mfc_value_operations.h"
#include "ui/tag_operations/ndef_operation.h"
#include "ui/tag_operations/ntag_auth_operation.h"
#include "ui/tag_operations/ntag_config_operations.h"
#include "ui/tag_operations/ntag_lock_operation.h"
#include "ui/tag_operations/uhf_encode_operation.h"
#include "ui/tag_operations/uhf_kill_operation.h"
#include "ui/tag_operations/uhf_lock_operation.h"
#include "ui/tag_operations/uhf_password_operations.h"
#include "ui/tag_operations/uhf_read_operation.h"
#include "ui/tag_operations/uhf_write_operation.h"

namespace tagbench::ui {

namespace {

// What decides the screens: the reader's kind and, on HF readers, the selected tag's type.
struct ScreenContext {
    services::ServiceRegistry& services;
    const services::ReaderOffer& offer;
    // Present when the selected row is an HF row.
    std::optional<rfid::TagType> hfTagType;
    // The selected UHF row's EPC, empty otherwise.
    QString uhfEpc;
    // Shared, because the functions made by bound keep their own copy after this context is gone.
    std::shared_ptr<services::TagOperationActivity> activity;

    services::UhfTagOperations* uhf() const { return services.uhfTagOperationsProvider(); }
    services::HfTagOperations* hf() const { return services.hfTagOperationsProvider(); }
    services::HfTagMemory* memory() const { return services.hfTagMemoryProvider(); }
};

// A service method as a plain function value, for the screens' Operations; each call is counted
// by the dialog's activity until it ends.
template <typename Service, typename T, typename... Args>
auto bound(const ScreenContext& c, Service* service, QCoro::Task<T> (Service::*method)(Args...)) {
    // Captures copies of the activity, the service pointer and the method pointer, but not c,
    // which is a local of tagOperationScreens and no longer exists when an operator presses a
    // button.
    return [activity = c.activity, service, method](Args... args) {
        // Taken before the method is called: a QCoro task runs at once up to its first suspension,
        // and that stretch has to be counted too.
        services::TagOperationActivity::Hold hold = activity->hold();
        // The hold travels with the task. Left as a local, it would be released when this lambda
        // returns, which can be while the operation is still waiting for the reader.
        return services::heldWhileRunning(std::move(hold), (service->*method)(std::move(args)...));
    };
}

// Looks at the offer alone, so the UHF screens appear whether or not a row is selected.
bool uhfReader(const ScreenContext& c) {
    return c.offer.uhf;
}
bool hfReader(const ScreenContext& c) {
    return c.offer.hf;
}
// The tag type is tested for presence before it is read; with no row or a non-HF row selected, the
// test is simply false.
bool mfcTag(const ScreenContext& c) {
    return hfReader(c) && c.hfTagType && rfid::isMfc(*c.hfTagType);
}
bool ntagTag(const ScreenContext& c) {
    return hfReader(c) && c.hfTagType && rfid::isNtag(*c.hfTagType);
}
// Needs no separate presence test, since an empty optional never equals a value.
bool iso15Tag(const ScreenContext& c) {
    return hfReader(c) && c.hfTagType == rfid::TagType::ISO15;
}
// Does not leave out the MFC and NTAG families, so their tags get the ISO 14 request screen on top
// of their own ones. The presence test matters here: an empty optional compares unequal to ISO15
// and would otherwise pass.
bool otherHfTag(const ScreenContext& c) {
    return hfReader(c) && c.hfTagType && *c.hfTagType != rfid::TagType::ISO15;
}

// Tags with block memory of a known layout, and of those the NFC Forum Type 2 and Type 5 tags.
std::optional<services::HfMemoryLayout::Family> memoryFamily(const ScreenContext& c) {
    if (!hfReader(c) || !c.hfTagType) {
        return std::nullopt;
    }
    const auto family = services::hfMemoryLayout(*c.hfTagType, 0, 0).family;
    if (family == services::HfMemoryLayout::Family::iso15 && *c.hfTagType != rfid::TagType::ISO15) {
        return std::nullopt;
    }
    return family;
}
bool memoryTag(const ScreenContext& c) {
    return memoryFamily(c).has_value();
}
bool ndefTag(const ScreenContext& c) {
    return memoryTag(c) && memoryFamily(c) != services::HfMemoryLayout::Family::mifareClassic;
}

TagOperationDisplay* uhfRead(const ScreenContext& c) {
    return new UhfReadOperation({bound(c, c.uhf(), &services::UhfTagOperations::readUhfTag)},
                                c.offer.readMembanks);
}
TagOperationDisplay* uhfWrite(const ScreenContext& c) {
    return new UhfWriteOperation({bound(c, c.uhf(), &services::UhfTagOperations::writeUhfTagData)},
                                 c.offer.writeMembanks);
}
TagOperationDisplay* uhfEncode(const ScreenContext& c) {
    return new UhfEncodeOperation(
        {bound(c, c.uhf(), &services::UhfTagOperations::writeEpcVerified)}, c.uhfEpc);
}
TagOperationDisplay* uhfPasswords(const ScreenContext& c) {
    return new UhfPasswordOperations(
        {bound(c, c.uhf(), &services::UhfTagOperations::changeLockPassword),
         bound(c, c.uhf(), &services::UhfTagOperations::changeKillPassword)});
}
TagOperationDisplay* uhfLock(const ScreenContext& c) {
    return new UhfLockOperation(
        {bound(c, c.uhf(), &services::UhfTagOperations::lockTagMemory),
         bound(c, c.uhf(), &services::UhfTagOperations::unlockTagMemory),
         bound(c, c.uhf(), &services::UhfTagOperations::lockTagMemoryPermanently)},
        c.offer.lockMembanks);
}
TagOperationDisplay* uhfKill(const ScreenContext& c) {
    return new UhfKillOperation({bound(c, c.uhf(), &services::UhfTagOperations::killTag)});
}

// Begins with the plain read and three empty operations, then fills in by name those that suit the
// tag family. Without a selected HF row, both family tests fail and just the plain read remains.
TagOperationDisplay* hfRead(const ScreenContext& c) {
    HfReadOperation::Operations operations{
        bound(c, c.hf(), &services::HfTagOperations::readHfTag), {}, {}, {}};
    if (ntagTag(c)) {
        operations.readNTagCounter = bound(c, c.hf(), &services::HfTagOperations::readNTagCounter);
        operations.getNTagCounterConfig =
            bound(c, c.hf(), &services::HfTagOperations::getNTagCounterConfig);
    }
    if (mfcTag(c)) {
        operations.authMfcBlock = bound(c, c.hf(), &services::HfTagOperations::authMfcBlock);
    }
    return new HfReadOperation(std::move(operations));
}
// The authentication operation stays empty unless the tag is of the MFC family. The screen also
// gets the block length in hex digits, 8 digits being 4 bytes, and a flag telling whether the tag
// is ISO15.
TagOperationDisplay* hfWrite(const ScreenContext& c) {
    HfWriteOperation::Operations operations{
        bound(c, c.hf(), &services::HfTagOperations::writeHfTagData), {}};
    if (mfcTag(c)) {
        operations.authMfcBlock = bound(c, c.hf(), &services::HfTagOperations::authMfcBlock);
    }
    return new HfWriteOperation(std::move(operations), kHfBlockDataLength, iso15Tag(c));
}

// Passes six functions by position; keep them in the order of the screen's Operations.
TagOperationDisplay* mfcValues(const ScreenContext& c) {
    services::HfTagOperations* hf = c.hf();
    return new MfcValueOperations(
        {bound(c, hf, &services::HfTagOperations::readMfcBlockValue),
         bound(c, hf, &services::HfTagOperations::writeMfcBlockValue),
         bound(c, hf, &services::HfTagOperations::restoreMfcBlockValue),
         bound(c, hf, &services::HfTagOperations::incrementMfcBlockValue),
         bound(c, hf, &services::HfTagOperations::decrementMfcBlockValue),
         bound(c, hf, &services::HfTagOperations::transferMfcBlockValue)});
}
TagOperationDisplay* mfcKeys(const ScreenContext& c) {
    return new MfcKeyOperations(
        {bound(c, c.hf(), &services::HfTagOperations::getMfcAccessBits),
         bound(c, c.hf(), &services::HfTagOperations::setMfcKeysAndAccessBits)});
}
TagOperationDisplay* ntagPassword(const ScreenContext& c) {
    return new NTagAuthOperation(
        {bound(c, c.hf(), &services::HfTagOperations::changeNtagPassword)});
}
// Ten functions go in by position, as lock state and lock, then a getter and setter for each of
// access, mirror, counter and modulation.
TagOperationDisplay* ntagConfig(const ScreenContext& c) {
    services::HfTagOperations* hf = c.hf();
    // Fetched now and captured as a bare pointer, because the context is gone when the message is
    // shown; the notifier therefore has to outlive the screen.
    services::SnackBarStateNotifier* snackBar = c.services.snackBarProvider();
    return new NTagConfigOperations(
        {bound(c, hf, &services::HfTagOperations::getNTagConfigsLocked),
         bound(c, hf, &services::HfTagOperations::lockNTagConfigsPermanently),
         bound(c, hf, &services::HfTagOperations::getNTagAccessConfig),
         bound(c, hf, &services::HfTagOperations::setNTagAccessConfig),
         bound(c, hf, &services::HfTagOperations::getNTagMirrorConfig),
         bound(c, hf, &services::HfTagOperations::setNTagMirrorConfig),
         bound(c, hf, &services::HfTagOperations::getNTagCounterConfig),
         bound(c, hf, &services::HfTagOperations::setNTagCounterConfig),
         bound(c, hf, &services::HfTagOperations::getNTagModulationConfig),
         bound(c, hf, &services::HfTagOperations::setNTagModulationConfig)},
        [snackBar] { snackBar->showInfo(QStringLiteral("Configs saved successfully")); });
}
TagOperationDisplay* ntagLock(const ScreenContext& c) {
    return new NTagLockOperation(
        {bound(c, c.hf(), &services::HfTagOperations::lockNTagPagePermanently),
         bound(c, c.hf(), &services::HfTagOperations::lockNTagBlockLockPermanently)});
}

TagOperationDisplay* iso15Afi(const ScreenContext& c) {
    return new Iso15AfiOperations({bound(c, c.hf(), &services::HfTagOperations::writeAfi),
                                   bound(c, c.hf(), &services::HfTagOperations::lockAfi)});
}
TagOperationDisplay* iso15Dsfid(const ScreenContext& c) {
    return new Iso15DsfidOperations({bound(c, c.hf(), &services::HfTagOperations::writeDsfid),
                                     bound(c, c.hf(), &services::HfTagOperations::lockDsfid)});
}
TagOperationDisplay* iso15Requests(const ScreenContext& c) {
    return new Iso15RequestOperations({bound(c, c.hf(), &services::HfTagOperations::readAlike),
                                       bound(c, c.hf(), &services::HfTagOperations::writeAlike)});
}
TagOperationDisplay* iso14Request(const ScreenContext& c) {
    return new Iso14RequestOperation(
        {bound(c, c.hf(), &services::HfTagOperations::sendIso14Request)});
}

TagOperationDisplay* ndef(const ScreenContext& c) {
    return new NdefOperation({bound(c, c.memory(), &services::HfTagMemory::readNdef),
                              bound(c, c.memory(), &services::HfTagMemory::writeNdef),
                              bound(c, c.memory(), &services::HfTagMemory::makeNdefReadOnly)});
}
TagOperationDisplay* dumpRestore(const ScreenContext& c) {
    return new DumpRestoreOperation({bound(c, c.memory(), &services::HfTagMemory::dump),
                                     bound(c, c.memory(), &services::HfTagMemory::restore),
                                     bound(c, c.memory(), &services::HfTagMemory::compareWithTag)});
}

// One line of the screen table: the test that decides whether the screen is offered, and the
// factory that builds it. Plain function pointers let the table be constexpr.
struct ScreenRow {
    bool (*offered)(const ScreenContext&);
    TagOperationDisplay* (*make)(const ScreenContext&);
};

// In tab order.
constexpr ScreenRow kScreens[] = {
    {uhfReader, uhfRead},      {uhfReader, uhfWrite},      {uhfReader, uhfEncode},
    {uhfReader, uhfPasswords}, {uhfReader, uhfLock},       {uhfReader, uhfKill},
    {hfReader, hfRead},        {hfReader, hfWrite},        {mfcTag, mfcValues},
    {mfcTag, mfcKeys},         {ntagTag, ntagPassword},    {ntagTag, ntagConfig},
    {ntagTag, ntagLock},       {iso15Tag, iso15Afi},       {iso15Tag, iso15Dsfid},
    {iso15Tag, iso15Requests}, {otherHfTag, iso14Request}, {ndefTag, ndef},
    {memoryTag, dumpRestore},
};

}  // namespace

QList<TagOperationDisplay*> tagOperationScreens(
    services::ServiceRegistry& services, const services::ReaderOffer* offer,
    const rfid::InventoryResult* selected,
    const std::shared_ptr<services::TagOperationActivity>& activity) {
    QList<TagOperationDisplay*> screens;
    if (!offer) {
        return screens;
    }
    const auto* hfRow = dynamic_cast<const rfid::HfInventoryResult*>(selected);
    const auto* uhfRow = dynamic_cast<const rfid::UhfInventoryResult*>(selected);
    const ScreenContext context{services, *offer,
                                hfRow ? std::optional(hfRow->tag.tagType) : std::nullopt,
                                uhfRow ? uhfRow->tag.epc : QString(), activity};
    for (const ScreenRow& row : kScreens) {
        if (row.offered(context)) {
            screens.append(row.make(context));
        }
    }
    return screens;
}

}  // namespace tagbench::ui
