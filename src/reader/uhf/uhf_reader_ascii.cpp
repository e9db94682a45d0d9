/*
 * Stands in for the ASCII UHF family, which is recognised but not driven. The constructor passes
 * the transport and settings to the base and registers the family's heartbeat. Each operation
 * ignores its arguments and returns unimplementedTask with its own name, so the failure can say
 * what was asked for.
 */
#include "reader/uhf/uhf_reader_ascii.h"

#include "reader/unimplemented_task.h"

namespace tagbench::reader {

// The settings pointer is moved into the base, which takes ownership. The heartbeat is registered
// after the base is built, so events the base registers are matched first. Its empty handler takes
// each line starting with "HBT" and drops it.
UhfReaderAscii::UhfReaderAscii(device::CommInterface* transport,
                               std::unique_ptr<UhfAsciiReaderSettings> settings, QObject* parent)
    : UhfReader(transport, std::move(settings), parent) {
    // ASCII readers send their heartbeat without the plus sign.
    registerEvent({QStringLiteral("HBT"), [](const QString&) {}});
}

// Not a coroutine: the task is returned as it comes, so the template argument has to match the
// declared result type. The string is maintained by hand and must follow any renaming of the
// method.
QCoro::Task<UhfInventoryResults> UhfReaderAscii::inventory() {
    return unimplementedTask<UhfInventoryResults>(QStringLiteral("inventory"));
}
QCoro::Task<void> UhfReaderAscii::startContinuousInventory() {
    return unimplementedTask<void>(QStringLiteral("startContinuousInventory"));
}
QCoro::Task<void> UhfReaderAscii::stopContinuousInventory() {
    return unimplementedTask<void>(QStringLiteral("stopContinuousInventory"));
}
QCoro::Task<QList<int>> UhfReaderAscii::getOutputPower() {
    return unimplementedTask<QList<int>>(QStringLiteral("getOutputPower"));
}
// The parameter is unnamed because it is unused; the settings record is not touched either.
QCoro::Task<void> UhfReaderAscii::setOutputPower(QList<int>) {
    return unimplementedTask<void>(QStringLiteral("setOutputPower"));
}
// Yields one number although setQ takes three, so the two are not mirror images.
QCoro::Task<int> UhfReaderAscii::getQ() {
    return unimplementedTask<int>(QStringLiteral("getQ"));
}
QCoro::Task<void> UhfReaderAscii::setQ(int, int, int) {
    return unimplementedTask<void>(QStringLiteral("setQ"));
}
// The getter's result is a UhfReaderRegion, while the setter takes the region as plain text.
QCoro::Task<rfid::UhfReaderRegion> UhfReaderAscii::getRegion() {
    return unimplementedTask<rfid::UhfReaderRegion>(QStringLiteral("getRegion"));
}
QCoro::Task<void> UhfReaderAscii::setRegion(QString) {
    return unimplementedTask<void>(QStringLiteral("setRegion"));
}
QCoro::Task<int> UhfReaderAscii::getInvAntenna() {
    return unimplementedTask<int>(QStringLiteral("getInvAntenna"));
}
// Replaces the base reader's refusal. An UnimplementedException is not a ReaderException, so a
// handler for reader errors alone does not catch it.
QCoro::Task<void> UhfReaderAscii::setInvAntenna(int) {
    return unimplementedTask<void>(QStringLiteral("setInvAntenna"));
}
// Takes and returns lists, where the inventory antenna above is a single number.
QCoro::Task<QList<int>> UhfReaderAscii::getMuxAntenna() {
    return unimplementedTask<QList<int>>(QStringLiteral("getMuxAntenna"));
}
QCoro::Task<void> UhfReaderAscii::setMuxAntenna(QList<int>) {
    return unimplementedTask<void>(QStringLiteral("setMuxAntenna"));
}
QCoro::Task<rfid::UhfInvSettings> UhfReaderAscii::getInventorySettings() {
    return unimplementedTask<rfid::UhfInvSettings>(QStringLiteral("getInventorySettings"));
}
QCoro::Task<void> UhfReaderAscii::setInventorySettings(rfid::UhfInvSettings) {
    return unimplementedTask<void>(QStringLiteral("setInventorySettings"));
}
// The last argument is optional, here and in write, and both yield a list, leaving room for
// several results.
QCoro::Task<QList<rfid::UhfRwResult>> UhfReaderAscii::read(QString, int, int,
                                                           std::optional<QString>) {
    return unimplementedTask<QList<rfid::UhfRwResult>>(QStringLiteral("read"));
}
QCoro::Task<QList<rfid::UhfRwResult>> UhfReaderAscii::write(QString, int, QString,
                                                            std::optional<QString>) {
    return unimplementedTask<QList<rfid::UhfRwResult>>(QStringLiteral("write"));
}
// The lock operations share one signature of three strings, so the compiler cannot notice
// arguments in the wrong order.
QCoro::Task<void> UhfReaderAscii::lockMembank(QString, QString, QString) {
    return unimplementedTask<void>(QStringLiteral("lockMembank"));
}
QCoro::Task<void> UhfReaderAscii::unlockMembank(QString, QString, QString) {
    return unimplementedTask<void>(QStringLiteral("unlockMembank"));
}
QCoro::Task<void> UhfReaderAscii::lockMembankPermanently(QString, QString, QString) {
    return unimplementedTask<void>(QStringLiteral("lockMembankPermanently"));
}
QCoro::Task<void> UhfReaderAscii::killTag(QString, QString) {
    return unimplementedTask<void>(QStringLiteral("killTag"));
}
// Only the operation name goes into the error; none of the four strings is passed on, so no
// password reaches the message.
QCoro::Task<void> UhfReaderAscii::setPassword(QString, QString, QString, QString) {
    return unimplementedTask<void>(QStringLiteral("setPassword"));
}
QCoro::Task<void> UhfReaderAscii::playFeedback(int) {
    return unimplementedTask<void>(QStringLiteral("playFeedback"));
}

}  // namespace tagbench::reader
