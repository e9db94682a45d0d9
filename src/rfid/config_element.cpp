/*
 * Holds what the setting kinds share: checking outside text before it becomes a value, wording
 * refusals, and rendering an element as JSON or a log line. A checked edit goes through the length
 * limit, then the kind's own acceptance test, and only then the kind's conversion. The integer and
 * choice helpers at the end serve parsing and the wording of refusals.
 */
#include "rfid/config_element.h"

#include "rfid/hex_string.h"

namespace tagbench::rfid {

namespace {

// Map and list text as log lines show them: "{key: value, ...}", "[a, b]", texts unquoted.
QString logText(const nlohmann::ordered_json& json) {
    switch (json.type()) {
        case nlohmann::ordered_json::value_t::null:
            return QStringLiteral("null");
        case nlohmann::ordered_json::value_t::string:
            return QString::fromStdString(json.get<std::string>());
        case nlohmann::ordered_json::value_t::object: {
            QStringList pairs;
            for (const auto& [key, item] : json.items()) {
                pairs.append(QString::fromStdString(key) + QStringLiteral(": ") + logText(item));
            }
            return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
        case nlohmann::ordered_json::value_t::array: {
            QStringList items;
            for (const auto& item : json) {
                items.append(logText(item));
            }
            return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        // Numbers and booleans; dump would put quotes around a string, which is why strings have
        // their own case.
        default:
            return QString::fromStdString(json.dump());
    }
}

// The refused text as the one line shows it: a control character would break the line.
QString shownText(const QString& text) {
    QString shown = text;
    for (QChar& character : shown) {
        if (character.category() == QChar::Other_Control) {
            character = u'?';
        }
    }
    return shown;
}

// Integers each one above the one before.
bool isConsecutiveRun(const QStringList& texts) {
    // Empty until the first item has been read, so the first only needs to be an integer. "3",
    // "4", "5" is a run; "3", "5" is not, nor is a list containing "AUTO".
    std::optional<qlonglong> previous;
    for (const QString& text : texts) {
        const std::optional<qlonglong> value = parseDecimalInteger(text);
        if (!value || (previous && *value != *previous + 1)) {
            return false;
        }
        previous = value;
    }
    return true;
}

}  // namespace

std::optional<QString> ConfigElement::valueError(const QString& text,
                                                 const ConfigElementList& siblings) const {
    // Checked first, so an overlong text neither reaches the kind's test nor is echoed in the
    // message. 256 characters pass, 257 do not.
    if (text.size() > kMaxValueText) {
        return QStringLiteral("%1 takes at most %2 characters, not a text of %3")
            .arg(name)
            .arg(kMaxValueText)
            .arg(text.size());
    }
    if (acceptsText(text, siblings)) {
        return std::nullopt;
    }
    // The three texts go into a single arg call, so a "%1" typed by the user is shown as it is and
    // not filled in.
    return QStringLiteral("%1 takes %2, not \"%3\"")
        .arg(name, acceptedText(siblings), shownText(text));
}

std::optional<QString> ConfigElement::setCheckedValue(const QString& text,
                                                      const ConfigElementList& siblings) {
    // The siblings matter because the accepted values may depend on them. On an error the setter
    // is skipped and the old value stays.
    std::optional<QString> error = valueError(text, siblings);
    if (!error) {
        setValueByString(text);
    }
    return error;
}

nlohmann::ordered_json ConfigElement::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["name"] = name.toStdString();
    json["value"] = valueJson();
    json["hasPossibleValues"] = hasPossibleValues();
    json["isEnum"] = isEnum();
    // Without a category the key is still written, with null, so the set of keys is the same for
    // every element.
    json["category"] =
        category ? nlohmann::ordered_json(category->toStdString()) : nlohmann::ordered_json();
    return json;
}

QString ConfigElement::toString() const {
    return logText(toJson());
}

std::optional<qlonglong> parseDecimalInteger(const QString& text) {
    const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
    // Catches both the empty text (size 0, digits from 0) and a lone "-" (size 1, digits from 1).
    if (text.size() == digitsFrom) {
        return std::nullopt;
    }
    // Checked by hand because toLongLong would also take surrounding blanks and a leading "+".
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Only the range can still fail here: 9223372036854775808 is one too large and gives nothing.
    return ok ? std::optional(value) : std::nullopt;
}

int parseIntItem(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) {
        throw FormatException(QStringLiteral("Invalid integer \"%1\"").arg(text));
    }
    return value;
}

QString describeChoices(const QStringList& texts) {
    if (texts.size() == 1) {
        return QStringLiteral("only ") + texts.first();
    }
    // Tested before the run, so "0", "1" reads "0 or 1" while "0", "1", "2" reads "0 to 2".
    if (texts.size() == 2) {
        return texts.first() + QStringLiteral(" or ") + texts.last();
    }
    if (isConsecutiveRun(texts)) {
        return texts.first() + QStringLiteral(" to ") + texts.last();
    }
    return QStringLiteral("one of ") + texts.join(QStringLiteral(", "));
}

}  // namespace tagbench::rfid
