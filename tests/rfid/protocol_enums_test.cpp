/*
 * Pins the texts in which RFID enums and small value types are exchanged with a reader or shown.
 * Enums go through protocolWord, displayText and fromProtocolWord, whose optional stays empty for
 * a word that does not match exactly. The two structs are checked through their own string
 * methods. No test shares state with another.
 */
#include <gtest/gtest.h>

#include "rfid/hf_reader_mode.h"
#include "rfid/membank.h"
#include "rfid/mfc_key_type.h"
#include "rfid/ntag_mirror_mode.h"
#include "rfid/uhf_inv_settings.h"
#include "rfid/uhf_reader_region.h"
#include "rfid/uhf_rw_result.h"

using namespace tagbench;

namespace {

TEST(Membank, WordsAndLabelsInOrder) {
    const struct {
        rfid::Membank bank;
        const char* word;
        const char* label;
    } cases[] = {
        {rfid::Membank::none, "None", "None"},     {rfid::Membank::epc, "EPC", "EPC"},
        {rfid::Membank::tid, "TID", "TID"},        {rfid::Membank::user, "USR", "User"},
        {rfid::Membank::pc, "PC", "PC"},           {rfid::Membank::lock, "LCK", "Lock Pwd"},
        {rfid::Membank::kill, "KILL", "Kill Pwd"},
    };
    // The rows stand in numeric order, so the counter fixes the values as well as the words: none
    // is 0, epc is 1 and kill, the seventh row, is 6. Inserting or reordering a bank breaks this
    // check.
    int index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.bank), index++);
        EXPECT_EQ(rfid::protocolWord(c.bank), QLatin1String(c.word));
        EXPECT_EQ(rfid::displayText(c.bank), QLatin1String(c.label));
    }
}

TEST(Membank, IndexesPastTheLastBankReadAsKill) {
    // 9 lies above kill, which is 6, and takes kill's texts instead of an empty one.
    const auto beyond = static_cast<rfid::Membank>(9);
    EXPECT_EQ(rfid::protocolWord(beyond), QStringLiteral("KILL"));
    EXPECT_EQ(rfid::displayText(beyond), QStringLiteral("Kill Pwd"));
}

TEST(UhfReaderRegion, AcceptsOnlyTheExactWords) {
    // Matching is on the whole word: other case, a trailing blank, a longer word that starts with
    // a known one and an empty text each give nullopt.
    const std::pair<const char*, std::optional<rfid::UhfReaderRegion>> cases[] = {
        {"ETSI", rfid::UhfReaderRegion::etsi},
        {"ETSI_HIGH", rfid::UhfReaderRegion::etsiHigh},
        {"FCC", rfid::UhfReaderRegion::fcc},
        {"etsi", std::nullopt},
        {"ETSI ", std::nullopt},
        {"ETSI_HIGHER", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(rfid::fromProtocolWord<rfid::UhfReaderRegion>(QString::fromLatin1(text)),
                  expected)
            << text;
    }
}

TEST(ProtocolWords, ModesKeysAndMirrorModes) {
    EXPECT_EQ(rfid::protocolWord(rfid::HfReaderMode::auto_), QStringLiteral("AUTO"));
    EXPECT_EQ(rfid::protocolWord(rfid::HfReaderMode::iso15), QStringLiteral("ISO15"));
    EXPECT_EQ(rfid::protocolWord(rfid::HfReaderMode::iso14a), QStringLiteral("ISO14A"));
    EXPECT_EQ(rfid::fromProtocolWord<rfid::HfReaderMode>(u"ISO14A"), rfid::HfReaderMode::iso14a);
    EXPECT_EQ(rfid::fromProtocolWord<rfid::HfReaderMode>(u"Auto"), std::nullopt);
    EXPECT_EQ(rfid::protocolWord(rfid::MfcKeyType::A), QStringLiteral("A"));
    EXPECT_EQ(rfid::protocolWord(rfid::MfcKeyType::B), QStringLiteral("B"));
    const std::pair<rfid::NtagMirrorMode, const char*> mirror[] = {
        {rfid::NtagMirrorMode::off, "OFF"},
        {rfid::NtagMirrorMode::uid, "UID"},
        {rfid::NtagMirrorMode::cnt, "CNT"},
        {rfid::NtagMirrorMode::both, "BOTH"}};
    for (const auto& [mode, word] : mirror) {
        EXPECT_EQ(rfid::protocolWord(mode), QLatin1String(word));
        EXPECT_EQ(rfid::fromProtocolWord<rfid::NtagMirrorMode>(QString::fromLatin1(word)), mode);
    }
}

TEST(UhfInvSettings, ProtocolAndTextForms) {
    // Both forms list the switches in field order. Setting only the third field gives 0,0,1,0 and
    // TID=true.
    const struct {
        rfid::UhfInvSettings settings;
        const char* protocol;
        const char* text;
    } cases[] = {
        {{false, false, false, false}, "0,0,0,0", "ONT=false;RSSI=false;TID=false;FS=false"},
        {{false, false, true, false}, "0,0,1,0", "ONT=false;RSSI=false;TID=true;FS=false"},
        {{true, false, false, false}, "1,0,0,0", "ONT=true;RSSI=false;TID=false;FS=false"},
        {{false, true, false, true}, "0,1,0,1", "ONT=false;RSSI=true;TID=false;FS=true"},
        {{true, true, true, true}, "1,1,1,1", "ONT=true;RSSI=true;TID=true;FS=true"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.settings.toProtocolString(), QLatin1String(c.protocol));
        EXPECT_EQ(c.settings.toString(), QLatin1String(c.text));
    }
}

TEST(UhfRwResult, TextFormListsBytesInDecimal) {
    // The length 4 is needed because the data starts with a zero byte, at which a C string would
    // end. 0x80 and 0xff must read as 128 and 255, not as the negative values of a signed char.
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((rfid::UhfRwResult{QStringLiteral("E200"), true, QByteArray("\x00\x7f\x80\xff", 4)})
                  .toString(),
              QStringLiteral("EPC=E200;OK=true,DATA=[0, 127, 128, 255]"));
    EXPECT_EQ((rfid::UhfRwResult{QStringLiteral("AB"), false, {}}).toString(),
              QStringLiteral("EPC=AB;OK=false,DATA=[]"));
}

}  // namespace
