/*
 * Lists the HF AT commands as constants, each with the text to send, the prefix of its answer
 * lines and the wait in milliseconds. Texts ending in "=" are completed by arguments, those ending
 * in "?" ask for a setting, and the others stand alone. The query and set rows of one setting
 * share a prefix, so an answer line does not tell by its prefix which of the two was sent.
 */
#pragma once

#include "reader/hf/hf_command.h"

namespace tagbench::reader {

// Every command of the HF AT reader.
struct HfAtCommands {
    using L = QLatin1String;
    // Inventory, modes and radio
    static constexpr HfCommand detectTagTypes{L("AT+DTT"), L("+DTT"), 1000};
    // Given 2000 ms, like read and write, where most rows have 1000.
    static constexpr HfCommand inventory{L("AT+INV"), L("+INV"), 2000};
    // With an empty prefix, no line can be assigned to this command; the same holds for
    // stopContinuous and playFeedback.
    static constexpr HfCommand startContinuous{L("AT+CINV"), L(""), 1000};
    // The longest wait in the table.
    static constexpr HfCommand stopContinuous{L("AT+BINV"), L(""), 3000};
    static constexpr HfCommand setMode{L("AT+MOD="), L("+MOD"), 1000};
    static constexpr HfCommand getMode{L("AT+MOD?"), L("+MOD"), 1000};
    static constexpr HfCommand getAfi{L("AT+AFI?"), L("+AFI"), 1000};
    static constexpr HfCommand setAfi{L("AT+AFI="), L("+AFI"), 1000};
    static constexpr HfCommand getRadioInterface{L("AT+CRI?"), L("+CRI"), 1000};
    static constexpr HfCommand setRadioInterface{L("AT+CRI="), L("+CRI"), 1000};
    static constexpr HfCommand selectTag{L("AT+SEL="), L("+SEL"), 1000};
    static constexpr HfCommand deselectTag{L("AT+DEL"), L("+DEL"), 1000};
    static constexpr HfCommand playFeedback{L("AT+FDB="), L(""), 1000};
    // ISO 15693 and ISO 14443
    static constexpr HfCommand read{L("AT+READ="), L("+READ"), 2000};
    static constexpr HfCommand write{L("AT+WRT="), L("+WRT"), 2000};
    static constexpr HfCommand writeAfi{L("AT+WAFI="), L("+WAFI"), 1000};
    // In ISO 15693, a locked AFI or DSFID cannot be unlocked or rewritten, so the two lock rows
    // have a lasting effect on the tag.
    static constexpr HfCommand lockAfi{L("AT+LAFI="), L("+LAFI"), 1000};
    static constexpr HfCommand writeDsfid{L("AT+WDSFID="), L("+WDSFID"), 1000};
    static constexpr HfCommand lockDsfid{L("AT+LDSFID="), L("+LDSFID"), 1000};
    static constexpr HfCommand iso14Request{L("AT+REQ14="), L("+REQ14"), 1000};
    // ISO 15693 raw requests are answered under "+REQ", not under the command's own name.
    static constexpr HfCommand readAlike{L("AT+RRQ="), L("+REQ"), 1000};
    static constexpr HfCommand writeAlike{L("AT+WRQ="), L("+REQ"), 1000};
    // Mifare Classic
    static constexpr HfCommand authMfc{L("AT+AUT="), L("+AUT"), 1000};
    static constexpr HfCommand readMfcValue{L("AT+RVL="), L("+RVL"), 1000};
    static constexpr HfCommand writeMfcValue{L("AT+WVL="), L("+WVL"), 1000};
    static constexpr HfCommand incrementMfcValue{L("AT+IVL="), L("+IVL"), 1000};
    // In Mifare Classic, increment and restore leave their result in an internal buffer of the
    // card, and transfer stores that buffer in a block.
    static constexpr HfCommand transferMfcValue{L("AT+TXF="), L("+TXF"), 1000};
    static constexpr HfCommand restoreMfcValue{L("AT+RSVL="), L("+RSVL"), 1000};
    // In Mifare Classic, both keys and the access bits of a sector lie in the same trailer block.
    static constexpr HfCommand setMfcKeys{L("AT+SKO="), L("+SKO"), 1000};
    static constexpr HfCommand getMfcAccessBits{L("AT+GAB="), L("+GAB"), 1000};
    // NTAG
    static constexpr HfCommand setNtagAuth{L("AT+NPWD="), L("+NPWD"), 1000};
    static constexpr HfCommand authNtag{L("AT+NPAUTH="), L("+NPAUTH"), 1000};
    static constexpr HfCommand getNtagAccess{L("AT+NACFG?"), L("+NACFG"), 1000};
    static constexpr HfCommand setNtagAccess{L("AT+NACFG="), L("+NACFG"), 1000};
    static constexpr HfCommand getNtagMirror{L("AT+NMCFG?"), L("+NMCFG"), 1000};
    static constexpr HfCommand setNtagMirror{L("AT+NMCFG="), L("+NMCFG"), 1000};
    static constexpr HfCommand getNtagCounter{L("AT+NCCFG?"), L("+NCCFG"), 1000};
    static constexpr HfCommand setNtagCounter{L("AT+NCCFG="), L("+NCCFG"), 1000};
    static constexpr HfCommand getNtagModulation{L("AT+NDCFG?"), L("+NDCFG"), 1000};
    static constexpr HfCommand setNtagModulation{L("AT+NDCFG="), L("+NDCFG"), 1000};
    // A query although its text has no "?".
    static constexpr HfCommand getNtagNfcCounter{L("AT+NCNT"), L("+NCNT"), 1000};
    static constexpr HfCommand getNtagConfigLock{L("AT+NCLK?"), L("+NCLK"), 1000};
    // Differs from the query above only by the absent "?", so dropping that character from the
    // query's text would lock the configuration instead of asking about it.
    static constexpr HfCommand lockNtagConfig{L("AT+NCLK"), L("+NCLK"), 1000};
    static constexpr HfCommand setNtagBlockLock{L("AT+NBLK="), L("+NBLK"), 1000};
    static constexpr HfCommand lockNtagPage{L("AT+NLK="), L("+NLK"), 1000};
};

}  // namespace tagbench::reader
