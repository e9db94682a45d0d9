/*
 * Holds the command line's vocabulary as one table: what each command is called, which positionals
 * and options it has, whether it needs a reader, and which function runs it. The usage text is
 * built from the same rows, and runCli looks a command up here to start it. A new command
 * therefore needs a row here and a runner declared in commands.h, while the forms at the top of
 * the usage text are written by hand.
 */
#include "command_table.h"

#include "commands.h"

namespace tagbench::cli {

// Names are compared with their leading dashes and in exact case, so "--epc" is found and "epc" is
// not. The result points into this spec's own list and is valid only as long as that list is
// unchanged; nullptr means the command has no such option.
const OptionSpec* CommandSpec::option(const QString& optionName) const {
    for (const OptionSpec& spec : options) {
        if (spec.name == optionName) {
            return &spec;
        }
    }
    return nullptr;
}

// Built once, on the first call, and constant from then on, so pointers into it from findCommand
// and option can be kept while the program runs.
const QList<CommandSpec>& commandTable() {
    using S = QString;
    // Values follow the field order of CommandSpec and OptionSpec, and what is left out takes the
    // default there: {"--csv"} is an optional option with a value, {"--mux", false} a flag,
    // {"--epc", true, true} a required option with a value. The synopsis is text for the reader
    // only, so it must be edited together with the lists. Choices such as --serials or
    // --serial-file are not expressed in the lists; seriesOf checks that one. In compare, the
    // trailing 1 and true let the second FILE be left out and a reader be given or not.
    static const QList<CommandSpec> table{
        {S("identify"), S("identify"), {}, {}, true, &runIdentify},
        {S("inventory"),
         S("inventory [--mux | --report] [--continuous SECONDS] [--csv FILE]"),
         {},
         {{S("--mux"), false}, {S("--report"), false}, {S("--continuous")}, {S("--csv")}},
         true,
         &runInventory},
        {S("settings"), S("settings"), {}, {}, true, &runSettings},
        {S("set"), S("set NAME VALUE"), {S("NAME"), S("VALUE")}, {}, true, &runSet},
        {S("profile"),
         S("profile (save | load) FILE"),
         {S("ACTION"), S("FILE")},
         {},
         true,
         &runProfile},
        {S("uhf-read"),
         S("uhf-read --epc EPC --bank BANK --start N --length N"),
         {},
         {{S("--epc"), true, true},
          {S("--bank"), true, true},
          {S("--start"), true, true},
          {S("--length"), true, true}},
         true,
         &runUhfRead},
        {S("uhf-write"),
         S("uhf-write --epc EPC --bank BANK --start N --data HEX"),
         {},
         {{S("--epc"), true, true},
          {S("--bank"), true, true},
          {S("--start"), true, true},
          {S("--data"), true, true}},
         true,
         &runUhfWrite},
        {S("hf-read"),
         S("hf-read --uid UID --block N"),
         {},
         {{S("--uid"), true, true}, {S("--block"), true, true}},
         true,
         &runHfRead},
        {S("hf-write"),
         S("hf-write --uid UID --block N --data HEX"),
         {},
         {{S("--uid"), true, true}, {S("--block"), true, true}, {S("--data"), true, true}},
         true,
         &runHfWrite},
        {S("ndef"),
         S("ndef (read | write) --uid UID [--uri URI | --text TEXT [--lang CODE] | --wifi SSID "
           "--auth AUTH [--key KEY] | --vcard FILE]"),
         {S("ACTION")},
         {{S("--uid"), true, true},
          {S("--uri")},
          {S("--text")},
          {S("--lang")},
          {S("--wifi")},
          {S("--auth")},
          {S("--key")},
          {S("--vcard")}},
         true,
         &runNdef},
        {S("dump"),
         S("dump --uid UID --out FILE [--keys FILE] [--json]"),
         {},
         {{S("--uid"), true, true}, {S("--out"), true, true}, {S("--keys")}, {S("--json"), false}},
         true,
         &runDump},
        {S("restore"),
         S("restore --uid UID FILE [--keys FILE] [--trailers [--permanent]]"),
         {S("FILE")},
         {{S("--uid"), true, true},
          {S("--keys")},
          {S("--trailers"), false},
          {S("--permanent"), false}},
         true,
         &runRestore},
        {S("compare"),
         S("compare --uid UID FILE [--keys FILE] | compare FILE FILE"),
         {S("FILE"), S("FILE")},
         {{S("--uid")}, {S("--keys")}},
         false,
         &runCompare,
         1,
         true},
        {S("discover"), S("discover [--seconds N]"), {}, {{S("--seconds")}}, false, &runDiscover},
        {S("encode"),
         S("encode URI|ELEMENT-STRING|DIGITAL-LINK [--scheme NAME] [--filter N] [--gcp-length N]"),
         {S("INPUT")},
         {{S("--scheme")}, {S("--filter")}, {S("--gcp-length")}},
         false,
         &runEncode},
        {S("commission"),
         S("commission --template URI (--serials A-B | --serial-file FILE) --journal FILE "
           "[--scheme NAME] [--filter N] [--gcp-length N] [--access-password HEX --lock epc] "
           "[--wait SECONDS]"),
         {},
         {{S("--template"), true, true},
          {S("--serials")},
          {S("--serial-file")},
          {S("--journal"), true, true},
          {S("--scheme")},
          {S("--filter")},
          {S("--gcp-length")},
          {S("--access-password")},
          {S("--lock")},
          {S("--wait")}},
         true,
         &runCommission},
        {S("bridge"),
         S("bridge --config FILE"),
         {},
         {{S("--config"), true, true}},
         false,
         &runBridge},
    };
    return table;
}

// Exact match on the name, without abbreviations; nullptr when no row has it, which the caller has
// to rule out before using the result.
const CommandSpec* findCommand(const QString& name) {
    for (const CommandSpec& spec : commandTable()) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

// The text must end with a newline, because runCli cuts off the last character before printing it.
QString usageText() {
    QString text = QStringLiteral(
        "Usage: tagbench-cli [--trace FILE] (--tcp HOST[:PORT] | --serial PORT) COMMAND [options]\n"
        "       tagbench-cli discover [--seconds N]\n"
        "       tagbench-cli bridge --config FILE\n"
        "       tagbench-cli encode URI|ELEMENT-STRING|DIGITAL-LINK [options]\n"
        "       tagbench-cli --version | --help\n"
        "\n"
        "PORT of --tcp defaults to 10001. --trace writes every line sent to and received from\n"
        "the reader to FILE as JSON lines, passwords and keys masked. Commands:\n");
    // Commands appear in the order of their rows, so moving a row also moves its line in the help.
    for (const CommandSpec& spec : commandTable()) {
        text += QStringLiteral("  ") + spec.synopsis + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "\nExit status: 0 success, 1 the operation failed (the reason on standard error),\n"
        "2 usage error.\n");
    return text;
}

}  // namespace tagbench::cli
