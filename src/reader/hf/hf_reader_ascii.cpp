/*
 * Defines the operations of the ASCII HF reader so that each one hands its own name to
 * unimplementedTask and returns the task it gets back. What a caller sees on awaiting is therefore
 * decided there and not here. Arguments are not looked at, which is why the parameters have no
 * names. The functions are not coroutines themselves: the body runs at the call, and only the
 * returned task is awaited.
 */
#include "reader/hf/hf_reader_ascii.h"

#include "reader/unimplemented_task.h"

namespace tagbench::reader {

// Settings must be of the ASCII kind here, and their ownership moves on to HfReader. The transport
// is passed as a plain pointer, so this constructor takes no ownership of it.
HfReaderAscii::HfReaderAscii(device::CommInterface* transport,
                             std::unique_ptr<HfAsciiReaderSettings> settings, QObject* parent)
    : HfReader(transport, std::move(settings), parent) {}

// The template argument has to match the result type inside the declared Task. The name is a plain
// string the compiler does not check, so it must be changed by hand when a method is renamed.
QCoro::Task<HfInventoryResults> HfReaderAscii::inventory() {
    return unimplementedTask<HfInventoryResults>(QStringLiteral("inventory"));
}
// Operations without a result still return a task, so callers await them in the same way as the
// queries.
QCoro::Task<void> HfReaderAscii::startContinuousInventory() {
    return unimplementedTask<void>(QStringLiteral("startContinuousInventory"));
}
QCoro::Task<void> HfReaderAscii::stopContinuousInventory() {
    return unimplementedTask<void>(QStringLiteral("stopContinuousInventory"));
}
QCoro::Task<QHash<QString, rfid::TagType>> HfReaderAscii::detectTagTypes() {
    return unimplementedTask<QHash<QString, rfid::TagType>>(QStringLiteral("detectTagTypes"));
}
// The mode text is neither checked nor stored, so the settings record stays as it was.
QCoro::Task<void> HfReaderAscii::setMode(QString) {
    return unimplementedTask<void>(QStringLiteral("setMode"));
}
// No range check takes place: 300 is handled just like 30.
QCoro::Task<void> HfReaderAscii::setAfi(int) {
    return unimplementedTask<void>(QStringLiteral("setAfi"));
}
QCoro::Task<void> HfReaderAscii::setRadioInterface(int, QString) {
    return unimplementedTask<void>(QStringLiteral("setRadioInterface"));
}
QCoro::Task<void> HfReaderAscii::playFeedback(int) {
    return unimplementedTask<void>(QStringLiteral("playFeedback"));
}
// The tag is taken by value, as are the other arguments, the form in which a coroutine can keep
// them across a suspension.
QCoro::Task<void> HfReaderAscii::selectTag(rfid::HfTag) {
    return unimplementedTask<void>(QStringLiteral("selectTag"));
}
QCoro::Task<void> HfReaderAscii::deselectTag() {
    return unimplementedTask<void>(QStringLiteral("deselectTag"));
}
QCoro::Task<QString> HfReaderAscii::read(int) {
    return unimplementedTask<QString>(QStringLiteral("read"));
}
// The optional flag has three states, absent, false and true, and all of them lead to the same
// task.
QCoro::Task<void> HfReaderAscii::write(int, QString, std::optional<bool>) {
    return unimplementedTask<void>(QStringLiteral("write"));
}
QCoro::Task<void> HfReaderAscii::writeAfi(int, bool) {
    return unimplementedTask<void>(QStringLiteral("writeAfi"));
}
QCoro::Task<void> HfReaderAscii::writeDsfid(int, bool) {
    return unimplementedTask<void>(QStringLiteral("writeDsfid"));
}
// unimplementedTask receives a name and nothing else, neither the reader nor its transport, so no
// lock command is put together here.
QCoro::Task<void> HfReaderAscii::lockAfi(bool) {
    return unimplementedTask<void>(QStringLiteral("lockAfi"));
}
QCoro::Task<void> HfReaderAscii::lockDsfid(bool) {
    return unimplementedTask<void>(QStringLiteral("lockDsfid"));
}
QCoro::Task<QString> HfReaderAscii::sendIso14Request(QString) {
    return unimplementedTask<QString>(QStringLiteral("sendIso14Request"));
}
QCoro::Task<QString> HfReaderAscii::readAlike(QString) {
    return unimplementedTask<QString>(QStringLiteral("readAlike"));
}
QCoro::Task<QString> HfReaderAscii::writeAlike(QString) {
    return unimplementedTask<QString>(QStringLiteral("writeAlike"));
}
// The key is dropped and no login is remembered, so the block operations below cannot build on an
// earlier call of this one.
QCoro::Task<void> HfReaderAscii::authMfc(int, QString, rfid::MfcKeyType) {
    return unimplementedTask<void>(QStringLiteral("authMfc"));
}
QCoro::Task<rfid::MfcValueBlock> HfReaderAscii::readMfcBlockValue(int) {
    return unimplementedTask<rfid::MfcValueBlock>(QStringLiteral("readMfcBlockValue"));
}
QCoro::Task<void> HfReaderAscii::writeMfcValueBlock(int, int, int) {
    return unimplementedTask<void>(QStringLiteral("writeMfcValueBlock"));
}
// Increment, restore and transfer are independent calls here; no buffered value is carried from
// one to the next.
QCoro::Task<void> HfReaderAscii::incrementMfcBlockValue(int, int) {
    return unimplementedTask<void>(QStringLiteral("incrementMfcBlockValue"));
}
QCoro::Task<void> HfReaderAscii::restoreMfcBlockValue(int) {
    return unimplementedTask<void>(QStringLiteral("restoreMfcBlockValue"));
}
QCoro::Task<void> HfReaderAscii::transferMfcBlockValue(int) {
    return unimplementedTask<void>(QStringLiteral("transferMfcBlockValue"));
}
QCoro::Task<void> HfReaderAscii::setMfcKeys(int, QString, QString) {
    return unimplementedTask<void>(QStringLiteral("setMfcKeys"));
}
// Has a name of its own beside setMfcKeys, so the two can be told apart by the string passed on.
QCoro::Task<void> HfReaderAscii::setMfcKeysAndAccessBits(int, QString, QString,
                                                         rfid::MfcAccessBits) {
    return unimplementedTask<void>(QStringLiteral("setMfcKeysAndAccessBits"));
}
QCoro::Task<rfid::MfcAccessBits> HfReaderAscii::getMfcAccessBits(int) {
    return unimplementedTask<rfid::MfcAccessBits>(QStringLiteral("getMfcAccessBits"));
}
QCoro::Task<void> HfReaderAscii::setNtagAuth(QString, QString) {
    return unimplementedTask<void>(QStringLiteral("setNtagAuth"));
}
QCoro::Task<QString> HfReaderAscii::authNtag(QString) {
    return unimplementedTask<QString>(QStringLiteral("authNtag"));
}
// The record type is spelled out because it cannot be deduced from the name argument.
QCoro::Task<rfid::NtagAccessConfiguration> HfReaderAscii::getNtagAccessConfiguration() {
    return unimplementedTask<rfid::NtagAccessConfiguration>(
        QStringLiteral("getNtagAccessConfiguration"));
}
QCoro::Task<void> HfReaderAscii::setNtagAccessConfiguration(int, bool, int) {
    return unimplementedTask<void>(QStringLiteral("setNtagAccessConfiguration"));
}
QCoro::Task<rfid::NtagMirrorConfiguration> HfReaderAscii::getNtagMirrorConfiguration() {
    return unimplementedTask<rfid::NtagMirrorConfiguration>(
        QStringLiteral("getNtagMirrorConfiguration"));
}
// The mode is not translated into its protocol word at this point.
QCoro::Task<void> HfReaderAscii::setNtagMirrorConfiguration(rfid::NtagMirrorMode, int, int) {
    return unimplementedTask<void>(QStringLiteral("setNtagMirrorConfiguration"));
}
QCoro::Task<rfid::NtagCounterConfiguration> HfReaderAscii::getNtagCounterConfiguration() {
    return unimplementedTask<rfid::NtagCounterConfiguration>(
        QStringLiteral("getNtagCounterConfiguration"));
}
QCoro::Task<void> HfReaderAscii::setNtagCounterConfiguration(bool, bool) {
    return unimplementedTask<void>(QStringLiteral("setNtagCounterConfiguration"));
}
// Supplies no true or false of its own, so the call alone says nothing about the tag's modulation
// setting.
QCoro::Task<bool> HfReaderAscii::getNtagModulationConfiguration() {
    return unimplementedTask<bool>(QStringLiteral("getNtagModulationConfiguration"));
}
QCoro::Task<void> HfReaderAscii::setNtagModulationConfiguration(bool) {
    return unimplementedTask<void>(QStringLiteral("setNtagModulationConfiguration"));
}
QCoro::Task<int> HfReaderAscii::getNtagNfcCounter() {
    return unimplementedTask<int>(QStringLiteral("getNtagNfcCounter"));
}
QCoro::Task<bool> HfReaderAscii::getNtagConfigurationLock() {
    return unimplementedTask<bool>(QStringLiteral("getNtagConfigurationLock"));
}
// The configuration lock of a tag is not touched by this body; the name is all that is passed on.
QCoro::Task<void> HfReaderAscii::lockNtagConfigurationPermanently() {
    return unimplementedTask<void>(QStringLiteral("lockNtagConfigurationPermanently"));
}
QCoro::Task<void> HfReaderAscii::setNtagBlockLock(int) {
    return unimplementedTask<void>(QStringLiteral("setNtagBlockLock"));
}
// The page number is dropped like the other arguments, so it makes no difference which page is
// given.
QCoro::Task<void> HfReaderAscii::lockNtagPagePermanently(int) {
    return unimplementedTask<void>(QStringLiteral("lockNtagPagePermanently"));
}

}  // namespace tagbench::reader
