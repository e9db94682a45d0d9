// Mifare Classic operations. The reader keeps the authentication state between commands, so the
// caller runs authMfc and the value command that needs it back to back.

#include "reader/hf/hf_answer_parser.h"
#include "reader/hf/hf_at_commands.h"
#include "reader/hf/hf_command_words.h"
#include "reader/hf/hf_reader_at.h"
#include "rfid/enum_table.h"

namespace tagbench::reader {

namespace {

constexpr qsizetype kMfcKeyLength = 12;  // six bytes in hexadecimal

// Joins the three flags in the order c1, c2, c3 without a separator, so they travel as one
// argument.
QString accessBitsWord(const rfid::MfcAccessBits& bits) {
    return flagWord(bits.c1) + flagWord(bits.c2) + flagWord(bits.c3);
}

}  // namespace

QCoro::Task<void> HfReaderAt::authMfc(int block, QString key, rfid::MfcKeyType keyType) {
    // Counts characters, not bytes: a six-byte key must arrive as 12 characters, so separators
    // between the bytes make it too long. The check runs before anything is sent.
    if (key.size() != kMfcKeyLength) {
        throw ReaderException(QStringLiteral("Wrong key size for MFC"));
    }
    co_await execute(HfAtCommands::authMfc,
                     commandArguments(QString::number(block), key, rfid::enumName(keyType)));
}

// No fallback is given, so query() throws when the reader answers without a usable line, and a
// line the parser refuses is an error too. A caller therefore never receives a made-up value.
QCoro::Task<rfid::MfcValueBlock> HfReaderAt::readMfcBlockValue(int block) {
    co_return co_await query<rfid::MfcValueBlock>(HfAtCommands::readMfcValue,
                                                  QString::number(block), parseMfcValueBlock);
}

// The value is sent as signed decimal text, so -5 goes out as "-5".
QCoro::Task<void> HfReaderAt::writeMfcValueBlock(int block, int value, int address) {
    co_await execute(
        HfAtCommands::writeMfcValue,
        commandArguments(QString::number(block), QString::number(value), QString::number(address)));
}

QCoro::Task<void> HfReaderAt::incrementMfcBlockValue(int block, int value) {
    co_await execute(HfAtCommands::incrementMfcValue,
                     commandArguments(QString::number(block), QString::number(value)));
}

// In Mifare Classic, restore loads a block's value into the card's internal register and transfer
// writes that register to a block. Restoring block 4 and then transferring to block 5 copies the
// value, so the order matters.
QCoro::Task<void> HfReaderAt::restoreMfcBlockValue(int block) {
    co_await execute(HfAtCommands::restoreMfcValue, QString::number(block));
}

QCoro::Task<void> HfReaderAt::transferMfcBlockValue(int block) {
    co_await execute(HfAtCommands::transferMfcValue, QString::number(block));
}

QCoro::Task<void> HfReaderAt::setMfcKeys(int block, QString keyA, QString keyB) {
    co_await execute(HfAtCommands::setMfcKeys,
                     commandArguments(QString::number(block), keyA, keyB));
}

// Uses the same command as setMfcKeys(); the fourth argument is what makes the reader set the
// access bits as well.
QCoro::Task<void> HfReaderAt::setMfcKeysAndAccessBits(int block, QString keyA, QString keyB,
                                                      rfid::MfcAccessBits accessBits) {
    co_await execute(HfAtCommands::setMfcKeys, commandArguments(QString::number(block), keyA, keyB,
                                                                accessBitsWord(accessBits)));
}

// Fails like readMfcBlockValue() when no usable line arrives, instead of returning default bits
// that could be mistaken for the sector's real ones.
QCoro::Task<rfid::MfcAccessBits> HfReaderAt::getMfcAccessBits(int block) {
    co_return co_await query<rfid::MfcAccessBits>(HfAtCommands::getMfcAccessBits,
                                                  QString::number(block), parseMfcAccessBits);
}

}  // namespace tagbench::reader
