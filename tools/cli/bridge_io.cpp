/*
 * Decides when a reader's inputs are due for a read and whether the result is worth publishing,
 * builds the JSON for it, and checks the set-output command. A read passes through reading(),
 * note() and noteOutcome(), which share the clock, the last published state and the last failure.
 * Pins count from 1 in messages and from 0 in the lists.
 */
#include "bridge_io.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "bridge_request.h"

namespace tagbench::cli {

namespace {

constexpr std::array kLevelWords{
    std::pair{std::string_view("low"), false},
    std::pair{std::string_view("high"), true},
};

// A value of the command in an error line: short, and one line whatever it holds.
QString shownValue(const nlohmann::json& value) {
    constexpr qsizetype kMostShown = 40;
    // Invalid UTF-8 is replaced instead of making dump() throw, so the error line can be built for
    // whatever came in.
    const QString text = QString::fromStdString(
        value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return text.size() > kMostShown ? text.left(kMostShown) + QStringLiteral("...") : text;
}

// Strict on type and spelling: true, 1.0 and "High" give nothing, while 1 and "high" are both
// high.
std::optional<bool> levelOf(const nlohmann::json& value) {
    if (value.is_number_integer() && (value == 0 || value == 1)) {
        return value == 1;
    }
    if (value.is_string()) {
        const std::string word = value.get<std::string>();
        for (const auto& [name, high] : kLevelWords) {
            if (word == name) {
                return high;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// m_published is left alone, so the first read after a reconnect can still name the pins that
// changed meanwhile.
void InputWatch::restart(bool readerHasInputs) {
    m_watching = readerHasInputs && m_interval.count() > 0;
    m_fresh = true;
    m_failure.clear();
    m_lastRead.invalidate();
}

bool InputWatch::due() const {
    return m_watching && (!m_lastRead.isValid() || m_lastRead.elapsed() >= m_interval.count());
}

std::chrono::milliseconds InputWatch::waitAtMost(std::chrono::milliseconds limit) const {
    if (!m_watching) {
        return limit;
    }
    // With an interval of 500 ms and a read 420 ms ago, 80 are left; 650 ms ago gives -150, which
    // the clamp turns into 0. The limit must not be negative, or the clamp has no valid range.
    const qint64 left = m_lastRead.isValid() ? m_interval.count() - m_lastRead.elapsed() : 0;
    return std::clamp(std::chrono::milliseconds(left), std::chrono::milliseconds(0), limit);
}

std::optional<QStringList> InputWatch::note(const QList<bool>& inputs) {
    if (!m_watching) {
        return std::nullopt;
    }
    const bool first = m_fresh;
    m_fresh = false;
    // Nothing seen before: the first state, not a change.
    QStringList changed;
    // Published low, high and now read high, high, low: pins 1 and 3 are listed, the third because
    // it had no earlier value.
    for (qsizetype i = 0; m_published && i < inputs.size(); ++i) {
        if (i >= m_published->size() || m_published->at(i) != inputs.at(i)) {
            changed.append(QString::number(i + 1));
        }
    }
    // An empty list is not the same as nothing: the first read after restart() is published even
    // when no pin differs, and so is a list that only became shorter.
    if (!first && m_published == inputs) {
        return std::nullopt;
    }
    m_published = inputs;
    return changed;
}

// True just once per recovery: outcomes "", "timeout", "" give false, false, true.
bool InputWatch::noteOutcome(const QString& error) {
    const bool recovered = error.isEmpty() && !m_failure.isEmpty();
    m_failure = error;
    return recovered;
}

nlohmann::ordered_json pinLevelsJson(const QList<bool>& levels) {
    // The ordered type keeps the pins in counting order; sorted keys would put "10" before "2".
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (qsizetype i = 0; i < levels.size(); ++i) {
        json[std::to_string(i + 1)] = levels.at(i) ? 1 : 0;
    }
    return json;
}

QByteArray inputMessage(const QString& reader, const QString& runId, const QString& time,
                        const QList<bool>& inputs, const QStringList& changed) {
    nlohmann::ordered_json pins = nlohmann::ordered_json::array();
    for (const QString& pin : changed) {
        pins.push_back(pin.toStdString());
    }
    const nlohmann::ordered_json message{{"reader", reader.toStdString()},
                                         {"time", time.toStdString()},
                                         {"runId", runId.toStdString()},
                                         {"inputs", pinLevelsJson(inputs)},
                                         {"changed", std::move(pins)}};
    return QByteArray::fromStdString(message.dump());
}

OutputLevel parseOutputLevel(const nlohmann::json& body, int outputs) {
    if (outputs <= 0) {
        throw CommandFailure(QStringLiteral("The reader has no outputs"));
    }
    const QString usage = QStringLiteral(
                              "set-output needs \"pin\" (1 to %1) and \"level\" (0, 1, \"low\" or "
                              "\"high\")")
                              .arg(outputs);
    const auto pin = body.find("pin");
    const auto level = body.find("level");
    // A body that is no object ends up here too, as find() then returns end().
    if (pin == body.end() || level == body.end()) {
        throw CommandFailure(usage);
    }
    // The range is checked on the JSON number, before it is narrowed to int below, so a huge value
    // is refused and cannot wrap into a valid pin.
    if (!pin->is_number_integer() || *pin < 1 || *pin > outputs) {
        throw CommandFailure(QStringLiteral("\"pin\" must be a whole number from 1 to %1, not %2")
                                 .arg(outputs)
                                 .arg(shownValue(*pin)));
    }
    const std::optional<bool> high = levelOf(*level);
    if (!high) {
        throw CommandFailure(QStringLiteral("\"level\" must be 0, 1, \"low\" or \"high\", not %1")
                                 .arg(shownValue(*level)));
    }
    return OutputLevel{pin->get<int>() - 1, *high};
}

}  // namespace tagbench::cli
