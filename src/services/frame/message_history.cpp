#include "services/frame/message_history.h"

namespace tagbench::services {

namespace {

QString oneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

}  // namespace

void MessageHistory::record(const OperatorMessage& message, const QDateTime& time,
                            const QString& reason) {
    if (m_entries.size() >= kCapacity) {
        m_entries.removeFirst();
    }
    m_entries.append(Entry{time, message, reason});
}

QString MessageHistory::lineOf(const Entry& entry) {
    QString text = oneLine(entry.message.text);
    if (!entry.reason.isEmpty()) {
        text += QLatin1String("  (reason: ") + oneLine(entry.reason) + QLatin1Char(')');
    }
    const QLatin1String kind = entry.message.kind == OperatorMessage::Kind::error
                                   ? QLatin1String("Error")
                                   : QLatin1String("Info ");
    return entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1String("  ") + kind +
           QLatin1String("  ") + text;
}

QString MessageHistory::toText() const {
    QStringList lines;
    lines.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        lines.append(lineOf(entry));
    }
    return lines.join(u'\n');
}

}  // namespace tagbench::services
