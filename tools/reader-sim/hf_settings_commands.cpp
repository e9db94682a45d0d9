/*
 * Handles the reader's mode, AFI filter, radio interface, tag selection and beeper commands. The
 * table sends each command to a handler that works on the shared reader state, where other command
 * groups find the settings and the selected tag. Setters check their whole input before storing
 * anything, so a refused command leaves the old values in place.
 */
#include "hf_settings_commands.h"

#include "at_arguments.h"

namespace tagbench::sim {

namespace {

const QList<QByteArray> kModes{"AUTO", "ISO15", "ISO14A"};
const QList<QByteArray> kSubcarriers{"SINGLE", "DOUBLE"};
const QList<int> kModulations{10, 100};

}  // namespace

const CommandTable<HfSettingsCommands>& HfSettingsCommands::table() {
    using C = HfSettingsCommands;
    static const CommandTable<C> rows{
        {"MOD", nullptr, &C::getMode, &C::setMode},
        {"AFI", nullptr, &C::getAfi, &C::setAfi},
        {"CRI", nullptr, &C::getRadioInterface, &C::setRadioInterface},
        {"SEL", nullptr, nullptr, &C::select},
        {"DEL", &C::deselect},
        {"FDB", nullptr, nullptr, &C::feedback},
    };
    return rows;
}

std::optional<bool> HfSettingsCommands::execute(const AtCommand& command, Reply& reply) {
    return table().run(*this, command, reply);
}

bool HfSettingsCommands::getMode(const AtCommand&, Reply& reply) {
    reply.add("+MOD: " + m_state.mode);
    return true;
}

bool HfSettingsCommands::setMode(const AtCommand& command, Reply& reply) {
    // The match is case-sensitive. An unknown word keeps the current session, while naming the
    // mode already in force still ends it.
    if (!kModes.contains(command.argumentText)) {
        return refuse(reply, "MOD", "UNSUPPORTED MODE");
    }
    // Switching the protocol resets the field, which ends any session with a tag.
    m_state.deselect();
    m_state.mode = command.argumentText;
    return true;
}

bool HfSettingsCommands::getAfi(const AtCommand&, Reply& reply) {
    reply.add("+AFI: " + QByteArray::number(m_state.afi));
    return true;
}

bool HfSettingsCommands::setAfi(const AtCommand& command, Reply& reply) {
    // Set in hexadecimal, reported in decimal.
    const QByteArray& text = command.argumentText;
    // Two hex digits keep the value within 0 to 255, so the conversion cannot fail. "1F" is stored
    // as 31, and getAfi then reports 31.
    if (text.size() != 2 || !isHex(text)) {
        return refuse(reply, "AFI", "INVALID AFI");
    }
    m_state.afi = text.toInt(nullptr, 16);
    return true;
}

bool HfSettingsCommands::getRadioInterface(const AtCommand&, Reply& reply) {
    reply.add("+CRI: " + m_state.subcarrier + ',' + QByteArray::number(m_state.modulation));
    return true;
}

bool HfSettingsCommands::setRadioInterface(const AtCommand& command, Reply& reply) {
    const QList<QByteArray>& args = command.arguments;
    // A wrong argument count becomes an empty value, which ends the check below before args[0] is
    // read.
    const auto modulation = args.size() == 2 ? decimalArgument(args[1], 0, 100) : std::nullopt;
    if (!modulation || !kSubcarriers.contains(args[0]) || !kModulations.contains(*modulation)) {
        return refuse(reply, "CRI", "UNSUPPORTED RADIO INTERFACE");
    }
    m_state.subcarrier = args[0];
    m_state.modulation = *modulation;
    return true;
}

bool HfSettingsCommands::select(const AtCommand& command, Reply& reply) {
    if (m_state.busy("SEL", reply)) {
        return false;
    }
    if (!isHex(command.argumentText)) {
        return refuse(reply, "SEL", "INVALID UID");
    }
    // Selection addresses the tag by its UID, so the AFI filter plays no part.
    const int index = m_state.population.indexOf(command.argumentText);
    // An unknown UID gives -1, so the index must be tested before the list is accessed. A tag that
    // the current mode excludes gets the same answer as an unknown one, and either refusal keeps
    // the earlier selection.
    if (index < 0 || !m_state.reachable(m_state.population.tags()[index])) {
        return refuse(reply, "SEL", "TAG NOT FOUND");
    }
    m_state.select(index);
    return true;
}

// Succeeds when nothing is selected too, and is not held back by a running inventory.
bool HfSettingsCommands::deselect(const AtCommand&, Reply&) {
    m_state.deselect();
    return true;
}

bool HfSettingsCommands::feedback(const AtCommand& command, Reply&) {
    // Fails on models without a beeper and on values outside 0 to 255, without adding a line to
    // the reply. The value is checked but not kept.
    return m_state.model.beeper && decimalArgument(command.argumentText, 0, 255).has_value();
}

}  // namespace tagbench::sim
