/*
 * Answers the commands that read and change a simulated reader's settings. Each command goes
 * through one static table that pairs its name with a getter, a setter or both, and these work on
 * the shared reader state. Setters check the whole argument before they store anything, so a
 * refused command leaves the state as it was. Commands for pins, and for the multiplexer, first
 * ask hasPins and return false without a reply line when it says no. Some settings affect each
 * other: the region decides which RF modes are accepted, and high-on-tag changes what the outputs
 * report.
 */
#include "uhf_settings_commands.h"

#include "at_arguments.h"

namespace tagbench::sim {

namespace {

const QList<int> kFccRfModes{103, 120, 222, 223, 241, 244, 285, 302, 323, 344, 345};
const QList<int> kOtherRfModes{222, 223, 241, 244, 285};
const QList<QByteArray> kSessions{"AUTO", "0", "1", "2", "3"};
const QList<int> kMultiplexerSizes{0, 4, 8, 16};
constexpr int kMaxQ = 15;
constexpr int kMaxHighOnTagMs = 60000;
constexpr int kMaxMuxSteps = 64;

// Joins numbers with commas, so 4, 0 and 15 give "4,0,15". The text is empty only before the first
// number, which is why testing it is enough to place the separators; an empty list gives an empty
// text.
QByteArray joined(const QList<int>& values) {
    QByteArray text;
    for (const int value : values) {
        if (!text.isEmpty()) {
            text.append(',');
        }
        text.append(QByteArray::number(value));
    }
    return text;
}

QByteArray bit(bool on) {
    return on ? "1" : "0";
}

QByteArray pinState(bool high) {
    return high ? "HIGH" : "LOW";
}

}  // namespace

const CommandTable<UhfSettingsCommands>& UhfSettingsCommands::table() {
    using C = UhfSettingsCommands;
    // Built once, on the first call, and used by every instance. The rows therefore hold member
    // pointers only, and execute supplies the object they run on.
    static const CommandTable<C> rows{
        {"PWR", nullptr, &C::getPower, &C::setPower},
        {"REG", nullptr, &C::getRegion, &C::setRegion},
        {"Q", nullptr, &C::getQ, &C::setQ},
        {"ANT", nullptr, &C::getAntenna, &C::setAntenna},
        {"MUX", nullptr, &C::getMux, &C::setMux},
        {"EMX", nullptr, &C::getMultiplexer, &C::setMultiplexer},
        {"SES", nullptr, &C::getSession, &C::setSession},
        {"RFM", nullptr, &C::getRfMode, &C::setRfMode},
        {"ICS", nullptr, &C::getImpinj, &C::setImpinj},
        {"HOT", nullptr, &C::getHighOnTag, &C::setHighOnTag},
        {"IN", nullptr, &C::getInputs, nullptr},
        {"OUT", nullptr, &C::getOutputs, &C::setOutputs},
        {"FDB", nullptr, nullptr, &C::feedback},
        {"INVS", nullptr, &C::getSwitches, &C::setSwitches},
    };
    return rows;
}

std::optional<bool> UhfSettingsCommands::execute(const AtCommand& command, Reply& reply) {
    return table().run(*this, command, reply);
}

bool UhfSettingsCommands::getPower(const AtCommand&, Reply& reply) {
    reply.add("+PWR: " + joined(m_state.power));
    return true;
}

bool UhfSettingsCommands::setPower(const AtCommand& command, Reply& reply) {
    // Fewer values than antennas set the first antennas and leave the others.
    const auto values = decimalList(command.arguments, m_state.model.minPower,
                                    m_state.model.maxPower, 1, m_state.model.antennas);
    if (!values) {
        return refuse(reply, "PWR", "INVALID POWER VALUES");
    }
    // With four antennas at 30, the values 20,25 leave 20,25,30,30. The upper count passed to
    // decimalList keeps the index within the model's antennas.
    for (int i = 0; i < values->size(); ++i) {
        m_state.power[i] = values->at(i);
    }
    return true;
}

bool UhfSettingsCommands::getRegion(const AtCommand&, Reply& reply) {
    reply.add("+REG: " + m_state.region);
    return true;
}

bool UhfSettingsCommands::setRegion(const AtCommand& command, Reply& reply) {
    // The text is compared exactly, so the case must match the model's list. The stored region is
    // also what setRfMode consults later.
    const QByteArray& region = command.argumentText;
    const QList<QByteArray>& regions = m_state.model.regions;
    // The high ETSI band is a variant of ETSI: a reader licensed for ETSI offers both.
    const bool allowed =
        regions.contains(region) || (region == "ETSI_HIGH" && regions.contains("ETSI"));
    if (!allowed) {
        return refuse(reply, "REG", "UNSUPPORTED REGION");
    }
    m_state.region = region;
    return true;
}

bool UhfSettingsCommands::getQ(const AtCommand&, Reply& reply) {
    reply.add("+Q: " + joined({m_state.qStart, m_state.qMin, m_state.qMax}));
    return true;
}

bool UhfSettingsCommands::setQ(const AtCommand& command, Reply& reply) {
    const auto values = decimalList(command.arguments, 0, kMaxQ, 3, 3);
    // Exactly three values are required, so the indexing is valid once parsing succeeded. The
    // minimum may equal the maximum: 4,5,5 passes, while 4,6,5 is refused.
    if (!values || values->at(1) > values->at(2)) {
        return refuse(reply, "Q", "INVALID Q VALUES");
    }
    m_state.qStart = values->at(0);
    m_state.qMin = values->at(1);
    m_state.qMax = values->at(2);
    return true;
}

bool UhfSettingsCommands::getAntenna(const AtCommand&, Reply& reply) {
    reply.add("+ANT: " + QByteArray::number(m_state.inventoryAntenna));
    return true;
}

bool UhfSettingsCommands::setAntenna(const AtCommand& command, Reply& reply) {
    const auto antenna = decimalArgument(command.argumentText, 1, m_state.model.antennas);
    if (!antenna) {
        return refuse(reply, "ANT", "ANTENNA OUT OF RANGE");
    }
    m_state.inventoryAntenna = *antenna;
    return true;
}

bool UhfSettingsCommands::getMux(const AtCommand&, Reply& reply) {
    reply.add("+MUX: " + joined(m_state.muxSequence));
    return true;
}

bool UhfSettingsCommands::setMux(const AtCommand& command, Reply& reply) {
    const auto sequence =
        decimalList(command.arguments, 1, m_state.model.antennas, 1, kMaxMuxSteps);
    if (!sequence) {
        return refuse(reply, "MUX", "ANTENNA OUT OF RANGE");
    }
    // The new sequence replaces the old one entirely, unlike the power values, which are merged.
    // An antenna may appear more than once, and the sequence may be longer than the number of
    // antennas, up to kMaxMuxSteps.
    m_state.muxSequence = *sequence;
    return true;
}

bool UhfSettingsCommands::getMultiplexer(const AtCommand&, Reply& reply) {
    if (!hasPins()) {
        return false;
    }
    reply.add("+EMX: " + joined(m_state.multiplexer));
    return true;
}

bool UhfSettingsCommands::setMultiplexer(const AtCommand& command, Reply& reply) {
    if (!hasPins()) {
        return false;
    }
    const auto sizes = decimalList(command.arguments, 0, 16, 1, m_state.model.antennas);
    if (!sizes) {
        return refuse(reply, "EMX", "INVALID MULTIPLEXER");
    }
    // The range check above still lets through sizes such as 5, so each one is looked up here.
    // This loop is separate from the storing loop because 4,5 must be refused without having
    // changed the first antenna.
    for (const int size : *sizes) {
        if (!kMultiplexerSizes.contains(size)) {
            return refuse(reply, "EMX", "INVALID MULTIPLEXER");
        }
    }
    for (int i = 0; i < sizes->size(); ++i) {
        m_state.multiplexer[i] = sizes->at(i);
    }
    return true;
}

bool UhfSettingsCommands::getSession(const AtCommand&, Reply& reply) {
    reply.add("+SES: " + m_state.session);
    return true;
}

bool UhfSettingsCommands::setSession(const AtCommand& command, Reply& reply) {
    // Sessions stay text from the argument to the reply, since "AUTO" has no number; the
    // comparison is exact.
    if (!kSessions.contains(command.argumentText)) {
        return refuse(reply, "SES", "UNSUPPORTED SESSION");
    }
    m_state.session = command.argumentText;
    return true;
}

bool UhfSettingsCommands::getRfMode(const AtCommand&, Reply& reply) {
    reply.add("+RFM: " + QByteArray::number(m_state.rfMode));
    return true;
}

bool UhfSettingsCommands::setRfMode(const AtCommand& command, Reply& reply) {
    // The region in force at this moment picks the list: mode 103 is accepted under FCC and
    // refused elsewhere, while 222 is in both lists. The numeric range below only bounds the
    // parsing; the list makes the decision.
    const QList<int>& modes = m_state.region == "FCC" ? kFccRfModes : kOtherRfModes;
    const auto mode = decimalArgument(command.argumentText, 0, 9999);
    if (!mode || !modes.contains(*mode)) {
        return refuse(reply, "RFM", "UNSUPPORTED RF MODE");
    }
    m_state.rfMode = *mode;
    return true;
}

bool UhfSettingsCommands::getImpinj(const AtCommand&, Reply& reply) {
    reply.add("+ICS: " + bit(m_state.fastId) + ',' + bit(m_state.tagFocus));
    return true;
}

bool UhfSettingsCommands::setImpinj(const AtCommand& command, Reply& reply) {
    // The count is checked first because both fields are indexed next. Both are then parsed before
    // either is stored, so a bad second switch cannot leave the first one changed.
    if (command.arguments.size() != 2) {
        return refuse(reply, "ICS", "INVALID SWITCHES");
    }
    const auto fastId = bitArgument(command.arguments[0]);
    const auto tagFocus = bitArgument(command.arguments[1]);
    if (!fastId || !tagFocus) {
        return refuse(reply, "ICS", "INVALID SWITCHES");
    }
    m_state.fastId = *fastId;
    m_state.tagFocus = *tagFocus;
    return true;
}

bool UhfSettingsCommands::getHighOnTag(const AtCommand&, Reply& reply) {
    if (!hasPins()) {
        return false;
    }
    if (!m_state.highOnTag) {
        reply.add("+HOT: OFF");
    } else {
        reply.add("+HOT: " + joined({m_state.highOnTagPin, m_state.highOnTagDuration}));
    }
    return true;
}

bool UhfSettingsCommands::setHighOnTag(const AtCommand& command, Reply& reply) {
    if (!hasPins()) {
        return false;
    }
    // A lone 0 switches the function off and has to be caught before the check for two fields,
    // which would refuse it. The pin and duration keep their values, but getHighOnTag shows only
    // OFF until they are set again.
    if (command.argumentText == "0") {
        m_state.highOnTag = false;
        return true;
    }
    if (command.arguments.size() != 2) {
        return refuse(reply, "HOT", "INVALID PIN OR DURATION");
    }
    const auto pin = decimalArgument(command.arguments[0], 1, m_state.model.pins);
    const auto duration = decimalArgument(command.arguments[1], 1, kMaxHighOnTagMs);
    if (!pin || !duration) {
        return refuse(reply, "HOT", "INVALID PIN OR DURATION");
    }
    m_state.highOnTag = true;
    // The pin is stored counted from 1, as the command gives it; outputHigh subtracts 1 when it
    // compares it with a list index.
    m_state.highOnTagPin = *pin;
    m_state.highOnTagDuration = *duration;
    return true;
}

bool UhfSettingsCommands::getInputs(const AtCommand&, Reply& reply) {
    if (!hasPins()) {
        return false;
    }
    // Must run before the levels are read, so that a flip due on this query already shows in this
    // answer. It counts once per command, not once per pin.
    m_state.noteInputQuery();
    for (int i = 0; i < m_state.inputs.size(); ++i) {
        reply.add("+IN: " + QByteArray::number(i + 1) + ',' + pinState(m_state.inputs[i]));
    }
    return true;
}

bool UhfSettingsCommands::getOutputs(const AtCommand&, Reply& reply) {
    if (!hasPins()) {
        return false;
    }
    for (int i = 0; i < m_state.outputs.size(); ++i) {
        // Asks outputHigh rather than the stored list, so a pin raised by a recent tag sighting
        // reads HIGH even though its stored state is low.
        reply.add("+OUT: " + QByteArray::number(i + 1) + ',' + pinState(m_state.outputHigh(i)));
    }
    return true;
}

bool UhfSettingsCommands::setOutputs(const AtCommand& command, Reply& reply) {
    if (!hasPins()) {
        return false;
    }
    const auto states = decimalList(command.arguments, 0, 1, 1, m_state.model.pins);
    if (!states) {
        return refuse(reply, "OUT", "INVALID OUTPUT STATES");
    }
    // Fewer states than pins leave the remaining outputs alone. Only the stored states change:
    // writing 0 to a pin that a sighting is holding up does not lower it before its duration ends.
    for (int i = 0; i < states->size(); ++i) {
        m_state.outputs[i] = states->at(i) == 1;
    }
    return true;
}

bool UhfSettingsCommands::feedback(const AtCommand& command, Reply&) {
    // Nothing is stored and no reply line is added. The result is true only for a model with a
    // beeper and a number from 0 to 255.
    return m_state.model.beeper && decimalArgument(command.argumentText, 0, 255).has_value();
}

bool UhfSettingsCommands::getSwitches(const AtCommand&, Reply& reply) {
    const UhfInventorySwitches& s = m_state.switches;
    reply.add("+INVS: " + bit(s.onlyNewTags) + ',' + bit(s.rssi) + ',' + bit(s.tid) + ',' +
              bit(s.fastStart));
    return true;
}

bool UhfSettingsCommands::setSwitches(const AtCommand& command, Reply& reply) {
    // ONT, RSSI, TID and optionally FS; without FS its setting stays.
    if (command.arguments.size() < 3 || command.arguments.size() > 4) {
        return refuse(reply, "INVS", "INVALID SWITCHES");
    }
    QList<bool> bits;
    for (const QByteArray& field : command.arguments) {
        const auto value = bitArgument(field);
        if (!value) {
            return refuse(reply, "INVS", "INVALID SWITCHES");
        }
        bits.append(*value);
    }
    // The order follows the fields of UhfInventorySwitches. With three bits, index 3 does not
    // exist and value falls back to the current fastStart, which is read before the assignment
    // overwrites it.
    m_state.switches = {bits[0], bits[1], bits[2], bits.value(3, m_state.switches.fastStart)};
    return true;
}

}  // namespace tagbench::sim
