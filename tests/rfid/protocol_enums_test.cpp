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
        Membank bank;
        const char* word;
        const char* label;
    } cases[] = {
        {Membank::none, "None", "None"},     {Membank::epc, "EPC", "EPC"},
        {Membank::tid, "TID", "TID"},        {Membank::user, "USR", "User"},
        {Membank::pc, "PC", "PC"},           {Membank::lock, "LCK", "Lock Pwd"},
        {Membank::kill, "KILL", "Kill Pwd"},
    };
    int index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.bank), index++);
        EXPECT_EQ(protocolWord(c.bank), QLatin1String(c.word));
        EXPECT_EQ(displayText(c.bank), QLatin1String(c.label));
    }
}

TEST(Membank, IndexesPastTheLastBankReadAsKill) {
    const auto beyond = static_cast<Membank>(9);
    EXPECT_EQ(protocolWord(beyond), QStringLiteral("KILL"));
    EXPECT_EQ(displayText(beyond), QStringLiteral("Kill Pwd"));
}

TEST(UhfReaderRegion, AcceptsOnlyTheExactWords) {
    const std::pair<const char*, std::optional<UhfReaderRegion>> cases[] = {
        {"ETSI", UhfReaderRegion::etsi},
        {"ETSI_HIGH", UhfReaderRegion::etsiHigh},
        {"FCC", UhfReaderRegion::fcc},
        {"etsi", std::nullopt},
        {"ETSI ", std::nullopt},
        {"ETSI_HIGHER", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(fromProtocolWord<UhfReaderRegion>(QString::fromLatin1(text)), expected) << text;
    }
}

TEST(ProtocolWords, ModesKeysAndMirrorModes) {
    EXPECT_EQ(protocolWord(HfReaderMode::auto_), QStringLiteral("AUTO"));
    EXPECT_EQ(protocolWord(HfReaderMode::iso15), QStringLiteral("ISO15"));
    EXPECT_EQ(protocolWord(HfReaderMode::iso14a), QStringLiteral("ISO14A"));
    EXPECT_EQ(fromProtocolWord<HfReaderMode>(u"ISO14A"), HfReaderMode::iso14a);
    EXPECT_EQ(fromProtocolWord<HfReaderMode>(u"Auto"), std::nullopt);
    EXPECT_EQ(protocolWord(MfcKeyType::A), QStringLiteral("A"));
    EXPECT_EQ(protocolWord(MfcKeyType::B), QStringLiteral("B"));
    const std::pair<NtagMirrorMode, const char*> mirror[] = {{NtagMirrorMode::off, "OFF"},
                                                             {NtagMirrorMode::uid, "UID"},
                                                             {NtagMirrorMode::cnt, "CNT"},
                                                             {NtagMirrorMode::both, "BOTH"}};
    for (const auto& [mode, word] : mirror) {
        EXPECT_EQ(protocolWord(mode), QLatin1String(word));
        EXPECT_EQ(fromProtocolWord<NtagMirrorMode>(QString::fromLatin1(word)), mode);
    }
}

TEST(UhfInvSettings, ProtocolAndTextForms) {
    const struct {
        UhfInvSettings settings;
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
    EXPECT_EQ(
        (UhfRwResult{QStringLiteral("E200"), true, QByteArray("\x00\x7f\x80\xff", 4)}).toString(),
        QStringLiteral("EPC=E200;OK=true,DATA=[0, 127, 128, 255]"));
    EXPECT_EQ((UhfRwResult{QStringLiteral("AB"), false, {}}).toString(),
              QStringLiteral("EPC=AB;OK=false,DATA=[]"));
}

}  // namespace
