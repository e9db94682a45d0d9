// NTAG operations: password, configuration pages, NFC counter and permanent locks.

#include "reader/hf/hf_answer_parser.h"
#include "reader/hf/hf_at_commands.h"
#include "reader/hf/hf_command_words.h"
#include "reader/hf/hf_reader_at.h"
#include "rfid/enum_table.h"

namespace tagbench::reader {

// Both texts go out in one command, password first, and reach commandArguments unchanged.
QCoro::Task<void> HfReaderAt::setNtagAuth(QString password, QString acknowledge) {
    co_await execute(HfAtCommands::setNtagAuth, commandArguments(password, acknowledge));
}

// The answer text passes through parseNtagAcknowledge, and the caller gets what that parser
// extracts. The password travels as the single argument, without commandArguments.
QCoro::Task<QString> HfReaderAt::authNtag(QString password) {
    co_return co_await query<QString>(HfAtCommands::authNtag, password, parseNtagAcknowledge,
                                      QString());
}

QCoro::Task<rfid::NtagAccessConfiguration> HfReaderAt::getNtagAccessConfiguration() {
    co_return co_await query<rfid::NtagAccessConfiguration>(HfAtCommands::getNtagAccess, {},
                                                            parseNtagAccessConfiguration);
}

// Page, protection flag and limit are always written together, so a caller that wants to change
// one value should first read the others with getNtagAccessConfiguration and pass them back. The
// argument order is part of the command.
QCoro::Task<void> HfReaderAt::setNtagAccessConfiguration(int page, bool readProtection,
                                                         int authLimit) {
    co_await execute(HfAtCommands::setNtagAccess,
                     commandArguments(QString::number(page), flagWord(readProtection),
                                      QString::number(authLimit)));
}

QCoro::Task<rfid::NtagMirrorConfiguration> HfReaderAt::getNtagMirrorConfiguration() {
    co_return co_await query<rfid::NtagMirrorConfiguration>(HfAtCommands::getNtagMirror, {},
                                                            parseNtagMirrorConfiguration);
}

// The mode is sent as its protocol word, not as the number of the enum value. Page and byte follow
// as decimal text, so page 16 is sent as 16, not as hexadecimal 10.
QCoro::Task<void> HfReaderAt::setNtagMirrorConfiguration(rfid::NtagMirrorMode mode, int page,
                                                         int byte) {
    co_await execute(
        HfAtCommands::setNtagMirror,
        commandArguments(rfid::protocolWord(mode), QString::number(page), QString::number(byte)));
}

QCoro::Task<rfid::NtagCounterConfiguration> HfReaderAt::getNtagCounterConfiguration() {
    co_return co_await query<rfid::NtagCounterConfiguration>(HfAtCommands::getNtagCounter, {},
                                                             parseNtagCounterConfiguration);
}

// Both flags are sent each time. To switch the counter without touching its password protection,
// read the present state with getNtagCounterConfiguration and pass the second flag back unchanged.
QCoro::Task<void> HfReaderAt::setNtagCounterConfiguration(bool enableNfcCounter,
                                                          bool enablePasswordProtection) {
    co_await execute(
        HfAtCommands::setNtagCounter,
        commandArguments(flagWord(enableNfcCounter), flagWord(enablePasswordProtection)));
}

QCoro::Task<bool> HfReaderAt::getNtagModulationConfiguration() {
    co_return co_await query<bool>(HfAtCommands::getNtagModulation, {}, parseNtagModulation, false);
}

QCoro::Task<void> HfReaderAt::setNtagModulationConfiguration(bool enable) {
    co_await execute(HfAtCommands::setNtagModulation, flagWord(enable));
}

// Unlike the two getters that return bool, this call hands query no extra value after the parser,
// so there is no default count given here.
QCoro::Task<int> HfReaderAt::getNtagNfcCounter() {
    co_return co_await query<int>(HfAtCommands::getNtagNfcCounter, {}, parseNtagNfcCounter);
}

QCoro::Task<bool> HfReaderAt::getNtagConfigurationLock() {
    co_return co_await query<bool>(HfAtCommands::getNtagConfigLock, {}, parseNtagConfigurationLock,
                                   false);
}

// The command has no arguments and this method asks for no confirmation, so a caller must be sure
// before it awaits the task.
QCoro::Task<void> HfReaderAt::lockNtagConfigurationPermanently() {
    co_await execute(HfAtCommands::lockNtagConfig);
}

QCoro::Task<void> HfReaderAt::setNtagBlockLock(int blockLock) {
    co_await execute(HfAtCommands::setNtagBlockLock, QString::number(blockLock));
}

// The page number is sent in decimal. As with the configuration lock, any confirmation has to come
// before this call.
QCoro::Task<void> HfReaderAt::lockNtagPagePermanently(int page) {
    co_await execute(HfAtCommands::lockNtagPage, QString::number(page));
}

}  // namespace tagbench::reader
