/*
 * Turns the command line into a SimOptions value or a reason for refusing it. parseSimOptions()
 * declares the options, lets Qt split the arguments and checks the values with the small parsers
 * above it, which signal malformed or out-of-range text instead of correcting it. The order of the
 * checks matters: the population size is read before the options that refer to it, and
 * --field-plan before --field-period. The first failure returns at once with its message.
 */
#include "sim_options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include "model_catalogue.h"

namespace tagbench::sim {

namespace {

// Limits the population and --field, the numbers of --field-plan and --field-period, and the
// length of any comma-separated list.
constexpr int kMaxTags = 1000000;
// Shared by --hostile-counts and both halves of --input-toggle.
constexpr int kMaxCounts = 100000;
constexpr int kMaxRate = 1000000;
// One hour in milliseconds, the upper limit of --delay and --heartbeat.
constexpr int kMaxMs = 3600000;
// The --tag-rssi error message takes both RSSI bounds from these constants, but its help text
// spells the numbers out and has to be changed by hand.
constexpr int kMinRssi = -120;
constexpr int kMaxRssi = 0;

// Both bounds are inclusive. Empty text, trailing letters and numbers too large for an int all
// clear ok; without that test they would come through as 0, which many of the ranges allow.
std::optional<int> boundedInt(const QString& text, int min, int max) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// "[HOST:]PORT"; a bracketed IPv6 host is accepted as well.
bool parseTcp(const QString& text, SimOptions& options) {
    // A bare port keeps the host that options already holds, so "9000" changes the port alone.
    QString host = options.tcpHost;
    QString port = text;
    // The last colon separates the port, as an IPv6 host has colons of its own.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
            host = host.mid(1, host.size() - 2);
        }
        // Tested after the brackets are gone, so "[]:9000" is refused just like ":9000".
        if (host.isEmpty()) {
            return false;
        }
    }
    // Port 0 is valid and asks for a free one. The upper bound makes the cast to quint16 below
    // lossless.
    const auto number = boundedInt(port, 0, 65535);
    if (!number) {
        return false;
    }
    // Host and port are stored only once both are accepted, so a refused value leaves options as
    // it was.
    options.tcpHost = host;
    options.tcpPort = static_cast<quint16>(*number);
    return true;
}

// "A:B", each number within its bounds.
std::optional<QPair<int, int>> intPair(const QString& text, int minA, int maxA, int minB,
                                       int maxB) {
    const QStringList parts = text.split(QLatin1Char(':'));
    // "3:-60" gives the pair 3 and -60, while "3" and "3:-60:1" give nothing.
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const auto first = boundedInt(parts[0], minA, maxA);
    const auto second = boundedInt(parts[1], minB, maxB);
    if (!first || !second) {
        return std::nullopt;
    }
    return QPair<int, int>(*first, *second);
}

// "N[,N...]", every number within its bounds and at most kMaxTags of them.
std::optional<QList<int>> intList(const QString& text, int min, int max) {
    const QStringList parts = text.split(QLatin1Char(','));
    // Checked before the conversion, so an overlong list is refused without reading its numbers.
    if (parts.size() > kMaxTags) {
        return std::nullopt;
    }
    QList<int> values;
    for (const QString& part : parts) {
        const auto value = boundedInt(part, min, max);
        // One bad part refuses the whole list. split() keeps empty parts, so "96,,128" and "96,"
        // fail here, and so does an empty text. A list that is returned therefore holds at least
        // one number.
        if (!value) {
            return std::nullopt;
        }
        values.append(*value);
    }
    return values;
}

}  // namespace

// The arguments must begin with the program's name, as those of QCoreApplication do, because
// QCommandLineParser skips the first entry. The caller gets one of three outcomes: the help text,
// an error, or the options.
SimOptionsResult parseSimOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated Orvanto RFID reader speaking the reader's line protocol."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    // value() returns the default declared here when the option is absent, so the default model
    // goes through the same lookup as a chosen one.
    const QCommandLineOption model(QStringLiteral("model"),
                                   QStringLiteral("Hardware name of the simulated model."),
                                   QStringLiteral("NAME"), QStringLiteral("KESTREL_LR"));
    const QCommandLineOption tcp(
        QStringLiteral("tcp"),
        QStringLiteral("Listen on [HOST:]PORT (default 127.0.0.1:10001; port 0 picks a free one)."),
        QStringLiteral("[HOST:]PORT"));
    const QCommandLineOption serial(
        QStringLiteral("serial"),
        QStringLiteral("Serve a pseudo-terminal and print its path (TCP only with --tcp)."));
    // The default is text like any typed value and is converted by the number table below; the
    // same goes for --rate.
    const QCommandLineOption tags(QStringLiteral("tags"), QStringLiteral("Tag population size."),
                                  QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption field(
        QStringLiteral("field"),
        QStringLiteral("Keep N tags in the field at a time: each inventory round moves it on by N "
                       "through the population (default: every tag is in the field)."),
        QStringLiteral("N"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the tag population."),
                                  QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Sightings per second of continuous inventories."),
                                  QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption announce(
        QStringLiteral("announce"),
        QStringLiteral("Announce the TCP service as _orvanto-ascii._tcp through Avahi."));
    const QCommandLineOption stream(
        QStringLiteral("stream-on-connect"),
        QStringLiteral("Start every connection inside a running inventory: CINV, CMINV or CINVR."),
        QStringLiteral("KIND"));
    const QCommandLineOption tagRssi(
        QStringLiteral("tag-rssi"),
        QStringLiteral("Give UHF tag INDEX (from 0) the level DBM (-120 to 0) at full power; "
                       "repeatable."),
        QStringLiteral("INDEX:DBM"));
    const QCommandLineOption mfcKey(
        QStringLiteral("mfc-key"),
        QStringLiteral(
            "Give sector SECTOR (0 to 39) of every Mifare Classic card the keys KEYA and "
            "KEYB (12 hex digits each) instead of FFFFFFFFFFFF; repeatable."),
        QStringLiteral("SECTOR:KEYA:KEYB"));
    const QCommandLineOption keepTags(
        QStringLiteral("keep-tags"),
        QStringLiteral("HF tags keep what was written to them from one connection to the next "
                       "(otherwise every connection meets them as delivered)."));
    const QCommandLineOption delay(QStringLiteral("delay"),
                                   QStringLiteral("Answer every command MS milliseconds late."),
                                   QStringLiteral("MS"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Never answer."));
    const QCommandLineOption fail(
        QStringLiteral("fail"),
        QStringLiteral("Answer ERROR to CMD: AT+PWR fails every form, AT+PWR? the query, AT+PWR= "
                       "every setting; repeatable."),
        QStringLiteral("CMD"));
    const QCommandLineOption dropAfter(
        QStringLiteral("drop-after"),
        QStringLiteral("Close the connection after answering N commands."), QStringLiteral("N"));
    const QCommandLineOption garbage(
        QStringLiteral("garbage"),
        QStringLiteral("Interleave lines of random bytes, including bytes above 0x7F."));
    const QCommandLineOption split(QStringLiteral("split"),
                                   QStringLiteral("Deliver everything in 1-byte chunks."));
    const QCommandLineOption heartbeat(QStringLiteral("heartbeat"),
                                       QStringLiteral("Send a heartbeat line every MS ms."),
                                       QStringLiteral("MS"));
    const QCommandLineOption bootloader(QStringLiteral("bootloader"),
                                        QStringLiteral("Answer with binary bytes only."));
    const QCommandLineOption markup(
        QStringLiteral("markup"),
        QStringLiteral("Put HTML markup into the reader's free texts: firmware name and version, "
                       "hardware version, serial number, and a text before each --fail ERROR."));
    const QCommandLineOption hostileCounts(
        QStringLiteral("hostile-counts"),
        QStringLiteral("UHF: report N antennas (power values), multiplexer ports, inputs and "
                       "outputs, whatever the model has."),
        QStringLiteral("N"));
    const QCommandLineOption inputToggle(
        QStringLiteral("input-toggle"),
        QStringLiteral("UHF: input PIN changes its level after every N answers to AT+IN?; "
                       "repeatable."),
        QStringLiteral("PIN:N"));
    const QCommandLineOption badValues(
        QStringLiteral("bad-values"),
        QStringLiteral("UHF: precede every tag line with one whose EPC is no hexadecimal, and "
                       "the Q and antenna answers with out-of-range ones."));
    const QCommandLineOption endlessRound(
        QStringLiteral("endless-round"),
        QStringLiteral("Continuous inventories send tag lines and never end a round."));
    const QCommandLineOption endlessAnswer(
        QStringLiteral("endless-answer"),
        QStringLiteral("Answer AT+INV with its tag lines over and over (--rate a second), never "
                       "with OK."));
    const QCommandLineOption replay(
        QStringLiteral("replay"),
        QStringLiteral("Play the reader's side of a trace file written by the program: commands "
                       "that depart from it are answered ERROR and reported on standard error."),
        QStringLiteral("FILE"));
    const QCommandLineOption replayFast(
        QStringLiteral("replay-fast"),
        QStringLiteral("With --replay: send the lines the reader sent on its own at once instead "
                       "of at their recorded times."));
    const QCommandLineOption fieldPlan(
        QStringLiteral("field-plan"),
        QStringLiteral("UHF tags in the field, period by period: N fresh tags of the population "
                       "each, none after the last; tags and writes then outlive connections."),
        QStringLiteral("N[,N...]"));
    const QCommandLineOption fieldPeriod(
        QStringLiteral("field-period"),
        QStringLiteral("Inventory commands per period of --field-plan (default 1)."),
        QStringLiteral("N"));
    const QCommandLineOption epcMemory(
        QStringLiteral("epc-memory"),
        QStringLiteral("EPC memory of the UHF tags in bits (96 to 496, whole words), repeated "
                       "over the population; writes beyond it fail with MEM_OVERRUN."),
        QStringLiteral("BITS[,BITS...]"));
    const QCommandLineOption writeLog(
        QStringLiteral("write-log"),
        QStringLiteral("Append TID,EPC to FILE for every EPC or PC write a tag accepts."),
        QStringLiteral("FILE"));
    // An option declared above but left out of this list is unknown to the parser, and using it on
    // the command line is an error.
    parser.addOptions({help,         model,         tcp,        serial,    tags,        seed,
                       rate,         announce,      stream,     tagRssi,   delay,       silent,
                       fail,         dropAfter,     garbage,    split,     heartbeat,   bootloader,
                       markup,       replay,        replayFast, fieldPlan, fieldPeriod, epcMemory,
                       writeLog,     hostileCounts, badValues,  mfcKey,    keepTags,    field,
                       endlessRound, endlessAnswer, inputToggle});

    SimOptionsResult result;
    // parse() leaves errors to the caller, where process() would print them and end the program.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // Comes before the value checks, so "--help --tags abc" still shows the help. An unknown
    // option has already failed by then.
    if (parser.isSet(help)) {
        result.help = true;
        result.helpText = parser.helpText();
        return result;
    }
    // Everything is given through options, so a stray word is an error. This also catches a value
    // put after a flag that takes none, as in "--serial 5".
    if (!parser.positionalArguments().isEmpty()) {
        result.error =
            QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments()[0]);
        return result;
    }

    SimOptions options;
    // Stores the reason and returns a copy of result, so each check below can fail in a single
    // return statement.
    const auto bad = [&](const QString& what) {
        result.error = what;
        return result;
    };

    const QByteArray modelName = parser.value(model).toLatin1();
    const ModelInfo* info = ModelCatalogue::find(modelName);
    if (info == nullptr) {
        return bad(QStringLiteral("Unknown model: %1").arg(parser.value(model)));
    }
    // Takes the name from the catalogue entry rather than from the command line.
    options.model = info->hardwareName;

    options.serial = parser.isSet(serial);
    // TCP is the default: it is on when neither option is given, off with --serial alone, and on
    // beside the pseudo-terminal when both are given.
    options.tcp = parser.isSet(tcp) || !options.serial;
    // Without --tcp, host and port keep the values SimOptions starts with.
    if (parser.isSet(tcp) && !parseTcp(parser.value(tcp), options)) {
        return bad(QStringLiteral("Invalid --tcp value: %1").arg(parser.value(tcp)));
    }

    // Both references lead to locals of parseSimOptions(): the option is read through one, and the
    // converted number goes straight into options through the other, which works even on a const
    // Number.
    struct Number {
        const QCommandLineOption& option;
        int& target;
        int min;
        int max;
    };
    // A minimum of 1 makes an explicit 0 an error, so "--field 0" is no way to ask for the whole
    // population; leaving the option out is. The largest --drop-after, 1 << 30, is 1073741824 and
    // still fits an int.
    const Number numbers[] = {
        {tags, options.tags, 0, kMaxTags},
        {field, options.field, 1, kMaxTags},
        {rate, options.rate, 1, kMaxRate},
        {delay, options.delayMs, 0, kMaxMs},
        {dropAfter, options.dropAfter, 1, 1 << 30},
        {heartbeat, options.heartbeatMs, 1, kMaxMs},
        {hostileCounts, options.hostileCounts, 1, kMaxCounts},
    };
    for (const Number& number : numbers) {
        // An absent option without a default keeps what SimOptions starts with. --tags and --rate
        // have defaults, so they are converted every time.
        if (!parser.isSet(number.option) && number.option.defaultValues().isEmpty()) {
            continue;
        }
        const auto value = boundedInt(parser.value(number.option), number.min, number.max);
        if (!value) {
            return bad(QStringLiteral("Invalid --%1 value: %2 (expected %3 to %4)")
                           .arg(number.option.names().constFirst(), parser.value(number.option))
                           .arg(number.min)
                           .arg(number.max));
        }
        number.target = *value;
    }
    bool seedOk = false;
    // Kept out of the table because a seed may use the whole unsigned range, up to 4294967295,
    // which an int cannot hold. A negative seed is refused.
    options.seed = parser.value(seed).toUInt(&seedOk);
    if (!seedOk) {
        return bad(QStringLiteral("Invalid --seed value: %1").arg(parser.value(seed)));
    }

    if (parser.isSet(stream)) {
        // Lower case is accepted as well: "cinv" ends up as "AT+CINV".
        const QByteArray kind = parser.value(stream).toLatin1().toUpper();
        if (kind != "CINV" && kind != "CMINV" && kind != "CINVR") {
            return bad(
                QStringLiteral("Invalid --stream-on-connect value: %1 (CINV, CMINV or CINVR)")
                    .arg(parser.value(stream)));
        }
        options.streamOnConnect = "AT+" + kind;
    }

    for (const QString& value : parser.values(tagRssi)) {
        const auto level = intPair(value, 0, kMaxTags - 1, kMinRssi, kMaxRssi);
        // intPair() knows only the fixed limits; the actual population is compared here and must
        // already be in options. With 5 tags "4:-60" passes and "5:-60" does not, and with --tags
        // 0 no index passes.
        if (!level || level->first >= options.tags) {
            return bad(QStringLiteral("Invalid --tag-rssi value: %1 (INDEX:DBM, INDEX below "
                                      "--tags, DBM %2 to %3)")
                           .arg(value)
                           .arg(kMinRssi)
                           .arg(kMaxRssi));
        }
        // Entries are kept in the order given, and a repeated index is not merged with the earlier
        // one.
        options.tagRssi.append(*level);
    }

    for (const QString& value : parser.values(inputToggle)) {
        // Pins count from 1, unlike the tag indices above, and a toggle after 0 answers is
        // refused.
        const auto toggle = intPair(value, 1, kMaxCounts, 1, kMaxCounts);
        if (!toggle) {
            return bad(QStringLiteral("Invalid --input-toggle value: %1 (PIN:N, each 1 to %2)")
                           .arg(value)
                           .arg(kMaxCounts));
        }
        options.inputToggles.append(*toggle);
    }

    if (parser.isSet(fieldPlan)) {
        // 0 is a valid count, so a plan such as "3,0,2" has a period that brings no tags.
        const auto plan = intList(parser.value(fieldPlan), 0, kMaxTags);
        int total = 0;
        for (const int count : plan.value_or(QList<int>{})) {
            total += count;
        }
        if (!plan || total > options.tags) {
            return bad(QStringLiteral("Invalid --field-plan value: %1 (tags per period, at most "
                                      "--tags in all, at most %2 periods)")
                           .arg(parser.value(fieldPlan))
                           .arg(kMaxTags));
        }
        options.fieldPlan = *plan;
    }
    if (parser.isSet(fieldPeriod)) {
        const auto period = boundedInt(parser.value(fieldPeriod), 1, kMaxTags);
        // An accepted plan holds at least one number, so an empty one here means that --field-plan
        // was not given. A period without a plan is refused, even if the number itself is within
        // its range.
        if (!period || options.fieldPlan.isEmpty()) {
            return bad(QStringLiteral("Invalid --field-period value: %1 (1 to %2, with "
                                      "--field-plan)")
                           .arg(parser.value(fieldPeriod))
                           .arg(kMaxTags));
        }
        options.fieldPeriod = *period;
    }
    if (parser.isSet(epcMemory)) {
        const auto bits = intList(parser.value(epcMemory), 96, 496);
        // Starts as false when the list was refused, so one flag covers both failures and *bits is
        // read only when there is a list. For example, 112 passes as seven words, while 100 leaves
        // a remainder of 4 and refuses the whole list.
        bool words = bits.has_value();
        for (const int size : bits.value_or(QList<int>{})) {
            words = words && size % 16 == 0;
        }
        if (!words) {
            return bad(QStringLiteral("Invalid --epc-memory value: %1 (bits, 96 to 496, whole "
                                      "16-bit words)")
                           .arg(parser.value(epcMemory)));
        }
        options.epcMemoryBits = *bits;
    }
    options.writeLog = parser.value(writeLog);
    // value() is empty both for an absent option and for an empty file name; isSet() tells the two
    // apart, and only the second is an error.
    if (parser.isSet(writeLog) && options.writeLog.isEmpty()) {
        return bad(QStringLiteral("--write-log needs a file"));
    }

    for (const QString& value : parser.values(mfcKey)) {
        const QStringList parts = value.split(QLatin1Char(':'));
        // With any other number of parts, sector stays empty and the condition below stops at its
        // first test. That keeps parts[1] from being read when the text has no colon at all.
        const auto sector = parts.size() == 3 ? boundedInt(parts[0], 0, 39) : std::nullopt;
        const QRegularExpression key(QStringLiteral("^[0-9A-Fa-f]{12}$"));
        if (!sector || !key.match(parts[1]).hasMatch() || !key.match(parts.value(2)).hasMatch()) {
            return bad(QStringLiteral("Invalid --mfc-key value: %1 (SECTOR:KEYA:KEYB, SECTOR 0 "
                                      "to 39, keys of 12 hex digits)")
                           .arg(value));
        }
        // fromHex() packs the 12 digits of each key into 6 bytes.
        options.mfcKeys.append({*sector, QByteArray::fromHex(parts[1].toLatin1()),
                                QByteArray::fromHex(parts[2].toLatin1())});
    }

    options.keepTags = parser.isSet(keepTags);
    options.announce = parser.isSet(announce);
    // options.tcp is settled by now: "--announce" alone passes, since TCP is then the default,
    // while "--serial --announce" needs --tcp as well.
    if (options.announce && !options.tcp) {
        return bad(QStringLiteral("--announce needs a TCP listener"));
    }
    options.silent = parser.isSet(silent);
    for (const QString& command : parser.values(fail)) {
        if (command.isEmpty()) {
            return bad(QStringLiteral("Invalid --fail value: empty command"));
        }
        // Stored as typed, without the change to upper case that --stream-on-connect makes.
        options.failCommands.append(command.toLatin1());
    }
    // These flags take no value, so there is nothing to check beyond their presence.
    options.garbage = parser.isSet(garbage);
    options.split = parser.isSet(split);
    options.bootloader = parser.isSet(bootloader);
    options.markup = parser.isSet(markup);
    options.badValues = parser.isSet(badValues);
    options.endlessRound = parser.isSet(endlessRound);
    options.endlessAnswer = parser.isSet(endlessAnswer);
    options.replayFile = parser.value(replay);
    options.replayFast = parser.isSet(replayFast);
    // Tells an empty file name from an absent option, as for --write-log.
    if (parser.isSet(replay) && options.replayFile.isEmpty()) {
        return bad(QStringLiteral("--replay needs a file"));
    }
    // An empty --replay has already returned, so a set option means that there is a file name.
    if (options.replayFast && !parser.isSet(replay)) {
        return bad(QStringLiteral("--replay-fast needs --replay"));
    }

    // The only place where the result receives the options; the returns above leave that member as
    // it was built.
    result.options = options;
    return result;
}

}  // namespace tagbench::sim
