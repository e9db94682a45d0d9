/*
 * Reads a trace in two passes. load() opens the file under a size limit and passes it to read(),
 * which first checks line by line and collects the dialogue as Entry values. The second pass
 * groups these by their place around the commands: prologue, answer or followers. The first bad
 * line ends the reading with its number in the error, so no partial trace is returned. A trace
 * without a dialogue is not an error.
 */
#include "replay_trace.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "rfid/bounded_input.h"

namespace tagbench::sim {

namespace {

// The comparison is exact: "OK " or "ERROR 5" does not close an answer.
bool isFinal(const QByteArray& line) {
    return line == "OK" || line == "ERROR";
}

struct Entry {
    double t = 0;
    bool sent = false;
    QByteArray line;
    int fileLine = 0;
};

// Lines are one byte per character; the trace stores them as Unicode text.
QByteArray bytesOf(const QString& text, bool& ok) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // U+00E9 becomes the byte 0xE9, whereas U+20AC has no one-byte form and clears ok. Line
        // ends are refused because an entry stands for a single line, kept without its terminator.
        if (c > 0xFF || c == '\r' || c == '\n') {
            ok = false;
            return {};
        }
        bytes[i] = static_cast<char>(c);
    }
    return bytes;
}

// The header's reader, when it names one with texts of one byte per character.
std::optional<ReplayReader> readerOf(const QJsonObject& header) {
    const QJsonValue value = header.value(QLatin1String("reader"));
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    ReplayReader reader;
    const std::pair<const char*, QByteArray*> fields[] = {
        {"firmwareName", &reader.firmwareName}, {"firmwareVersion", &reader.firmwareVersion},
        {"hardwareName", &reader.hardwareName}, {"hardwareVersion", &reader.hardwareVersion},
        {"serialNumber", &reader.serialNumber},
    };
    for (const auto& [name, field] : fields) {
        bool ok = true;
        *field = bytesOf(object.value(QLatin1String(name)).toString(), ok);
        if (!ok) {
            // One text that cannot be converted drops the whole reader but does not fail the load.
            // A missing text just reads as empty.
            return std::nullopt;
        }
    }
    // Both names are required; the versions and the serial number may be empty.
    if (reader.firmwareName.isEmpty() || reader.hardwareName.isEmpty()) {
        return std::nullopt;
    }
    return reader;
}

}  // namespace

bool ReplayStep::matches(const QByteArray& received) const {
    // A '*' covers exactly one character, so the lengths must agree: "AB**" matches "ABxy" but not
    // "ABx".
    if (received.size() != command.size()) {
        return false;
    }
    for (qsizetype i = 0; i < command.size(); ++i) {
        if (command[i] != '*' && command[i] != received[i]) {
            return false;
        }
    }
    return true;
}

std::optional<ReplayTrace> ReplayTrace::load(const QString& path, QString& error) {
    std::unique_ptr<QFile> file;
    try {
        file = rfid::openRegularFile(path, kMaxFileSize, QStringLiteral("The trace %1").arg(path));
    } catch (const rfid::InputLimitError& refused) {
        error = refused.reason() == rfid::InputLimitError::Reason::unreadable
                    ? QStringLiteral("Cannot read %1: %2").arg(path, refused.cause())
                    : refused.message();
        return std::nullopt;
    }
    return read(*file, path, error);
}

std::optional<ReplayTrace> ReplayTrace::read(QIODevice& source, const QString& name,
                                             QString& error) {
    QList<Entry> entries;
    std::optional<ReplayReader> reader;
    int number = 0;
    qint64 total = 0;
    // One byte more than a line may hold tells an overlong line without reading it whole; the
    // buffer is made once, as a large one per line would cost more than the line.
    QByteArray buffer(kMaxLineSize + 2, Qt::Uninitialized);
    while (!source.atEnd()) {
        // readLine() keeps one byte of the buffer for a terminating null, so at most kMaxLineSize
        // + 1 bytes arrive: a full line with its '\n', or the start of a line that is too long.
        const qint64 got = source.readLine(buffer.data(), buffer.size());
        // atEnd() was false, so zero bytes count as a failure too; otherwise the loop could spin
        // without progress.
        if (got <= 0) {
            error = QStringLiteral("Cannot read %1: %2").arg(name, source.errorString());
            return std::nullopt;
        }
        const QByteArrayView raw(buffer.constData(), got);
        ++number;
        total += got;
        const auto bad = [&](const QString& what) {
            error = QStringLiteral("%1 line %2: %3").arg(name).arg(number).arg(what);
            return std::nullopt;
        };
        // Counted here as well, because a source handed straight to read() has not passed the
        // limit in load().
        if (total > kMaxFileSize) {
            return bad(QStringLiteral("the trace is larger than %1 bytes").arg(kMaxFileSize));
        }
        if (raw.size() - (raw.endsWith('\n') ? 1 : 0) > kMaxLineSize) {
            return bad(QStringLiteral("longer than %1 bytes").arg(kMaxLineSize));
        }
        const QByteArray text = raw.trimmed().toByteArray();
        if (text.isEmpty()) {
            continue;
        }
        // Measured on the raw text, so fromJson() does not get a line that nests deeper.
        if (rfid::jsonNestingDepth(text) > kMaxLineDepth) {
            return bad(QStringLiteral("nests deeper than %1 levels").arg(kMaxLineDepth));
        }
        const QJsonDocument document = QJsonDocument::fromJson(text);
        if (!document.isObject()) {
            return bad(QStringLiteral("not a JSON object"));
        }
        const QJsonObject object = document.object();
        if (!object.contains(QLatin1String("dir"))) {
            // The first header with a usable reader wins; later ones are looked at only while
            // there is none.
            if (!reader) {
                reader = readerOf(object);
            }
            continue;
        }
        const QString dir = object.value(QLatin1String("dir")).toString();
        if (dir != QLatin1String("tx") && dir != QLatin1String("rx")) {
            return bad(QStringLiteral("\"dir\" is neither \"tx\" nor \"rx\""));
        }
        if (!object.value(QLatin1String("t")).isDouble() ||
            !object.value(QLatin1String("line")).isString()) {
            return bad(QStringLiteral("\"t\" must be a number and \"line\" a text"));
        }
        bool ok = true;
        Entry entry{object.value(QLatin1String("t")).toDouble(), dir == QLatin1String("tx"),
                    bytesOf(object.value(QLatin1String("line")).toString(), ok), number};
        if (!ok) {
            return bad(QStringLiteral("\"line\" holds a line end or a character above U+00FF"));
        }
        entries.append(entry);
    }

    ReplayTrace trace;
    trace.reader = reader;
    ReplayStep* step = nullptr;
    double stepTime = 0;
    bool answered = false;
    for (const Entry& entry : entries) {
        if (entry.sent) {
            trace.steps.append(ReplayStep{entry.line, entry.fileLine, {}, {}});
            // The append may move the list's elements, so the pointer is taken anew for each
            // command.
            step = &trace.steps.last();
            stepTime = entry.t;
            answered = false;
            continue;
        }
        if (step == nullptr) {
            trace.prologue.append(TimedLine{entry.t, entry.line});
        } else if (!answered) {
            // Without a final line, everything up to the next command answered it.
            step->answer.append(entry.line);
            // The final line itself belongs to the answer; only the lines after it become
            // followers.
            answered = isFinal(entry.line);
        } else {
            // With the command at 10.0 s and this line at 12.5 s, the offset is 2.5.
            step->followers.append(TimedLine{entry.t - stepTime, entry.line});
        }
    }
    return trace;
}

}  // namespace tagbench::sim
