#include "ui/tag_operations/tag_operation_screens.h"

#include <optional>

#include "rfid/hf_inventory_result.h"
#include "rfid/tag_type.h"
#include "services/config/reader_offer.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/service_registry.h"
#include "services/tag_operations/hf_tag_operations.h"
#include "services/tag_operations/tag_operation_activity.h"
#include "services/tag_operations/uhf_tag_operations.h"
#include "ui/tag_operations/hf_read_operation.h"
#include "ui/tag_operations/hf_write_operation.h"
#include "ui/tag_operations/iso14_request_operation.h"
#include "ui/tag_operations/iso15_afi_operations.h"
#include "ui/tag_operations/iso15_dsfid_operations.h"
#include "ui/tag_operations/iso15_request_operations.h"
#include "ui/tag_operations/mfc_key_operations.h"
#include "ui/tag_operations/mfc_value_operations.h"
#include "ui/tag_operations/ntag_auth_operation.h"
#include "ui/tag_operations/ntag_config_operations.h"
#include "ui/tag_operations/ntag_lock_operation.h"
#include "ui/tag_operations/uhf_kill_operation.h"
#include "ui/tag_operations/uhf_lock_operation.h"
#include "ui/tag_operations/uhf_password_operations.h"
#include "ui/tag_operations/uhf_read_operation.h"
#include "ui/tag_operations/uhf_write_operation.h"

namespace tagbench {

namespace {

// What decides the screens: the reader's kind and, on HF readers, the selected tag's type.
struct ScreenContext {
    ServiceRegistry& services;
    const ReaderOffer& offer;
    // Present when the selected row is an HF row.
    std::optional<TagType> hfTagType;
    std::shared_ptr<TagOperationActivity> activity;

    UhfTagOperations* uhf() const { return services.uhfTagOperationsProvider(); }
    HfTagOperations* hf() const { return services.hfTagOperationsProvider(); }
};

// A service method as a plain function value, for the screens' Operations; each call is counted
// by the dialog's activity until it ends.
template <typename Service, typename T, typename... Args>
auto bound(const ScreenContext& c, Service* service, QCoro::Task<T> (Service::*method)(Args...)) {
    return [activity = c.activity, service, method](Args... args) {
        TagOperationActivity::Hold hold = activity->hold();
        return heldWhileRunning(std::move(hold), (service->*method)(std::move(args)...));
    };
}

bool uhfReader(const ScreenContext& c) {
    return c.offer.uhf;
}
bool hfReader(const ScreenContext& c) {
    return c.offer.hf;
}
bool mfcTag(const ScreenContext& c) {
    return hfReader(c) && c.hfTagType && isMfc(*c.hfTagType);
}
bool ntagTag(const ScreenContext& c) {
    return hfReader(c) && c.hfTagType && isNtag(*c.hfTagType);
}
bool iso15Tag(const ScreenContext& c) {
    return hfReader(c) && c.hfTagType == TagType::ISO15;
}
bool otherHfTag(const ScreenContext& c) {
    return hfReader(c) && c.hfTagType && *c.hfTagType != TagType::ISO15;
}

TagOperationDisplay* uhfRead(const ScreenContext& c) {
    return new UhfReadOperation({bound(c, c.uhf(), &UhfTagOperations::readUhfTag)},
                                c.offer.readMembanks);
}
TagOperationDisplay* uhfWrite(const ScreenContext& c) {
    return new UhfWriteOperation({bound(c, c.uhf(), &UhfTagOperations::writeUhfTagData)},
                                 c.offer.writeMembanks);
}
TagOperationDisplay* uhfPasswords(const ScreenContext& c) {
    return new UhfPasswordOperations({bound(c, c.uhf(), &UhfTagOperations::changeLockPassword),
                                      bound(c, c.uhf(), &UhfTagOperations::changeKillPassword)});
}
TagOperationDisplay* uhfLock(const ScreenContext& c) {
    return new UhfLockOperation({bound(c, c.uhf(), &UhfTagOperations::lockTagMemory),
                                 bound(c, c.uhf(), &UhfTagOperations::unlockTagMemory),
                                 bound(c, c.uhf(), &UhfTagOperations::lockTagMemoryPermanently)},
                                c.offer.lockMembanks);
}
TagOperationDisplay* uhfKill(const ScreenContext& c) {
    return new UhfKillOperation({bound(c, c.uhf(), &UhfTagOperations::killTag)});
}

TagOperationDisplay* hfRead(const ScreenContext& c) {
    HfReadOperation::Operations operations{
        bound(c, c.hf(), &HfTagOperations::readHfTag), {}, {}, {}};
    if (ntagTag(c)) {
        operations.readNTagCounter = bound(c, c.hf(), &HfTagOperations::readNTagCounter);
        operations.getNTagCounterConfig = bound(c, c.hf(), &HfTagOperations::getNTagCounterConfig);
    }
    if (mfcTag(c)) {
        operations.authMfcBlock = bound(c, c.hf(), &HfTagOperations::authMfcBlock);
    }
    return new HfReadOperation(std::move(operations));
}
TagOperationDisplay* hfWrite(const ScreenContext& c) {
    HfWriteOperation::Operations operations{bound(c, c.hf(), &HfTagOperations::writeHfTagData), {}};
    if (mfcTag(c)) {
        operations.authMfcBlock = bound(c, c.hf(), &HfTagOperations::authMfcBlock);
    }
    return new HfWriteOperation(std::move(operations), kHfBlockDataLength, iso15Tag(c));
}

TagOperationDisplay* mfcValues(const ScreenContext& c) {
    HfTagOperations* hf = c.hf();
    return new MfcValueOperations({bound(c, hf, &HfTagOperations::readMfcBlockValue),
                                   bound(c, hf, &HfTagOperations::writeMfcBlockValue),
                                   bound(c, hf, &HfTagOperations::restoreMfcBlockValue),
                                   bound(c, hf, &HfTagOperations::incrementMfcBlockValue),
                                   bound(c, hf, &HfTagOperations::decrementMfcBlockValue),
                                   bound(c, hf, &HfTagOperations::transferMfcBlockValue)});
}
TagOperationDisplay* mfcKeys(const ScreenContext& c) {
    return new MfcKeyOperations({bound(c, c.hf(), &HfTagOperations::getMfcAccessBits),
                                 bound(c, c.hf(), &HfTagOperations::setMfcKeysAndAccessBits)});
}
TagOperationDisplay* ntagPassword(const ScreenContext& c) {
    return new NTagAuthOperation({bound(c, c.hf(), &HfTagOperations::changeNtagPassword)});
}
TagOperationDisplay* ntagConfig(const ScreenContext& c) {
    HfTagOperations* hf = c.hf();
    SnackBarStateNotifier* snackBar = c.services.snackBarProvider();
    return new NTagConfigOperations(
        {bound(c, hf, &HfTagOperations::getNTagConfigsLocked),
         bound(c, hf, &HfTagOperations::lockNTagConfigsPermanently),
         bound(c, hf, &HfTagOperations::getNTagAccessConfig),
         bound(c, hf, &HfTagOperations::setNTagAccessConfig),
         bound(c, hf, &HfTagOperations::getNTagMirrorConfig),
         bound(c, hf, &HfTagOperations::setNTagMirrorConfig),
         bound(c, hf, &HfTagOperations::getNTagCounterConfig),
         bound(c, hf, &HfTagOperations::setNTagCounterConfig),
         bound(c, hf, &HfTagOperations::getNTagModulationConfig),
         bound(c, hf, &HfTagOperations::setNTagModulationConfig)},
        [snackBar] { snackBar->showInfo(QStringLiteral("Configs saved successfully")); });
}
TagOperationDisplay* ntagLock(const ScreenContext& c) {
    return new NTagLockOperation(
        {bound(c, c.hf(), &HfTagOperations::lockNTagPagePermanently),
         bound(c, c.hf(), &HfTagOperations::lockNTagBlockLockPermanently)});
}

TagOperationDisplay* iso15Afi(const ScreenContext& c) {
    return new Iso15AfiOperations({bound(c, c.hf(), &HfTagOperations::writeAfi),
                                   bound(c, c.hf(), &HfTagOperations::lockAfi)});
}
TagOperationDisplay* iso15Dsfid(const ScreenContext& c) {
    return new Iso15DsfidOperations({bound(c, c.hf(), &HfTagOperations::writeDsfid),
                                     bound(c, c.hf(), &HfTagOperations::lockDsfid)});
}
TagOperationDisplay* iso15Requests(const ScreenContext& c) {
    return new Iso15RequestOperations({bound(c, c.hf(), &HfTagOperations::readAlike),
                                       bound(c, c.hf(), &HfTagOperations::writeAlike)});
}
TagOperationDisplay* iso14Request(const ScreenContext& c) {
    return new Iso14RequestOperation({bound(c, c.hf(), &HfTagOperations::sendIso14Request)});
}

struct ScreenRow {
    bool (*offered)(const ScreenContext&);
    TagOperationDisplay* (*make)(const ScreenContext&);
};

// In tab order.
constexpr ScreenRow kScreens[] = {
    {uhfReader, uhfRead},       {uhfReader, uhfWrite},  {uhfReader, uhfPasswords},
    {uhfReader, uhfLock},       {uhfReader, uhfKill},   {hfReader, hfRead},
    {hfReader, hfWrite},        {mfcTag, mfcValues},    {mfcTag, mfcKeys},
    {ntagTag, ntagPassword},    {ntagTag, ntagConfig},  {ntagTag, ntagLock},
    {iso15Tag, iso15Afi},       {iso15Tag, iso15Dsfid}, {iso15Tag, iso15Requests},
    {otherHfTag, iso14Request},
};

}  // namespace

QList<TagOperationDisplay*> tagOperationScreens(
    ServiceRegistry& services, const ReaderOffer* offer, const InventoryResult* selected,
    const std::shared_ptr<TagOperationActivity>& activity) {
    QList<TagOperationDisplay*> screens;
    if (!offer) {
        return screens;
    }
    const auto* hfRow = dynamic_cast<const HfInventoryResult*>(selected);
    const ScreenContext context{services, *offer,
                                hfRow ? std::optional(hfRow->tag.tagType) : std::nullopt, activity};
    for (const ScreenRow& row : kScreens) {
        if (row.offered(context)) {
            screens.append(row.make(context));
        }
    }
    return screens;
}

}  // namespace tagbench
