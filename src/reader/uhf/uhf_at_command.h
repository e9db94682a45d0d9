/*
 * Tabulates the UHF AT commands as compile-time constants, each pairing the text to send with the
 * prefix of its response lines and a time limit. An operation picks its row, appends its arguments
 * to the text and gets the lines that start with the prefix. Texts ending in "?" query a value and
 * those ending in "=" expect arguments; such a pair shares one prefix.
 */
#pragma once

#include <QLatin1String>

namespace tagbench::reader {

// One row of the UHF AT command table: what differs between two operations besides their
// arguments and the parsing of their lines.
struct UhfAtCommand {
    // A QLatin1String does not own its characters, so rows must be built from literals or other
    // storage that outlives them.
    QLatin1String text;    // sent as is, followed by the operation's arguments
    QLatin1String prefix;  // response lines handed to the operation; empty for none
    int timeoutMs;
};

// Each row is filled by position: text, prefix, time limit. Swapping the first two would still
// compile.
struct UhfAtCommands {
    using L = QLatin1String;
    // Inventories
    static constexpr UhfAtCommand getInventorySettings{L("AT+INVS?"), L("+INVS"), 1000};
    static constexpr UhfAtCommand setInventorySettings{L("AT+INVS="), L("+INVS"), 1000};
    // "+INV" also begins "+INVS" and "+INVR", so a prefix match alone does not tell an inventory
    // row from a settings or report line.
    static constexpr UhfAtCommand inventory{L("AT+INV"), L("+INV"), 5000};
    static constexpr UhfAtCommand muxInventory{L("AT+MINV"), L("+MINV"), 5000};
    // The argument is already part of the text, so nothing needs to be appended, unlike the rows
    // that end in "=".
    static constexpr UhfAtCommand inventoryReport{L("AT+INVR=100"), L("+INVR"), 5000};
    // The short limit covers the start command alone; the rounds arrive later through
    // batchReceived.
    static constexpr UhfAtCommand startContinuous{L("AT+CINV"), L(""), 1000};
    static constexpr UhfAtCommand startContinuousMux{L("AT+CMINV"), L(""), 1000};
    // There is a single stop row, while starting has a plain and a multiplexed one.
    static constexpr UhfAtCommand stopContinuous{L("AT+BINV"), L(""), 1000};
    // Device settings
    static constexpr UhfAtCommand getOutputPower{L("AT+PWR?"), L("+PWR"), 1000};
    static constexpr UhfAtCommand setOutputPower{L("AT+PWR="), L("+PWR"), 1000};
    static constexpr UhfAtCommand getRegion{L("AT+REG?"), L("+REG"), 1000};
    static constexpr UhfAtCommand setRegion{L("AT+REG="), L("+REG"), 1000};
    static constexpr UhfAtCommand getQ{L("AT+Q?"), L("+Q"), 1000};
    static constexpr UhfAtCommand setQ{L("AT+Q="), L("+Q"), 1000};
    // This query is allowed 5000 ms like the single inventories, five times the limit of its
    // setter.
    static constexpr UhfAtCommand getInvAntenna{L("AT+ANT?"), L("+ANT"), 5000};
    static constexpr UhfAtCommand setInvAntenna{L("AT+ANT="), L("+ANT"), 1000};
    // Distinct from the AT+EMX rows: the settings record keeps the multiplexed antennas and the
    // multiplexer size per port as separate values.
    static constexpr UhfAtCommand getMuxAntenna{L("AT+MUX?"), L("+MUX"), 1000};
    static constexpr UhfAtCommand setMuxAntenna{L("AT+MUX="), L("+MUX"), 1000};
    static constexpr UhfAtCommand getMultiplexer{L("AT+EMX?"), L("+EMX"), 1000};
    static constexpr UhfAtCommand setMultiplexer{L("AT+EMX="), L("+EMX"), 1000};
    static constexpr UhfAtCommand getSession{L("AT+SES?"), L("+SES"), 1000};
    static constexpr UhfAtCommand setSession{L("AT+SES="), L("+SES"), 1000};
    static constexpr UhfAtCommand getRfMode{L("AT+RFM?"), L("+RFM"), 1000};
    static constexpr UhfAtCommand setRfMode{L("AT+RFM="), L("+RFM"), 1000};
    static constexpr UhfAtCommand getImpinjSettings{L("AT+ICS?"), L("+ICS"), 1000};
    static constexpr UhfAtCommand setImpinjSettings{L("AT+ICS="), L("+ICS"), 1000};
    static constexpr UhfAtCommand getHighOnTag{L("AT+HOT?"), L("+HOT"), 1000};
    static constexpr UhfAtCommand setHighOnTag{L("AT+HOT="), L("+HOT"), 1000};
    // Inputs can only be queried, so there is no matching setter. "+IN" also begins the "+INV"
    // family of prefixes.
    static constexpr UhfAtCommand getInputStates{L("AT+IN?"), L("+IN"), 1000};
    static constexpr UhfAtCommand getOutputStates{L("AT+OUT?"), L("+OUT"), 1000};
    static constexpr UhfAtCommand setOutputStates{L("AT+OUT="), L("+OUT"), 1000};
    static constexpr UhfAtCommand playFeedback{L("AT+FDB="), L(""), 1000};
    // Tag memory and security
    static constexpr UhfAtCommand read{L("AT+READ="), L("+READ"), 2000};
    // Reading and writing tag memory get 2000 ms, twice the limit of the lock, kill and password
    // commands.
    static constexpr UhfAtCommand write{L("AT+WRT="), L("+WRT"), 2000};
    // The three lock commands have separate prefixes, none of which begins another, so their
    // responses stay distinguishable.
    static constexpr UhfAtCommand lockMembank{L("AT+LCK="), L("+LCK"), 1000};
    static constexpr UhfAtCommand unlockMembank{L("AT+ULCK="), L("+ULCK"), 1000};
    static constexpr UhfAtCommand lockMembankPermanently{L("AT+PLCK="), L("+PLCK"), 1000};
    static constexpr UhfAtCommand killTag{L("AT+KILL="), L("+KILL"), 1000};
    static constexpr UhfAtCommand setPassword{L("AT+PWD="), L("+PWD"), 1000};
};

}  // namespace tagbench::reader
