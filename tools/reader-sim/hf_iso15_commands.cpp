/*
 * Writes and locks the AFI and DSFID bytes of the selected ISO 15693 tag. Four thin commands pass
 * their name and pointers to the matching HfTag members to writeByte or lockByte, which hold all
 * the checks. The lock flag that lockByte sets is the one writeByte tests, so locking a value ends
 * its changes through these commands.
 */
#include "hf_iso15_commands.h"

#include "at_arguments.h"

namespace tagbench::sim {

const CommandTable<HfIso15Commands>& HfIso15Commands::table() {
    using C = HfIso15Commands;
    static const CommandTable<C> rows{
        {"WAFI", nullptr, nullptr, &C::writeAfi},
        {"LAFI", nullptr, nullptr, &C::lockAfi},
        {"WDSFID", nullptr, nullptr, &C::writeDsfid},
        {"LDSFID", nullptr, nullptr, &C::lockDsfid},
    };
    return rows;
}

std::optional<bool> HfIso15Commands::execute(const AtCommand& command, Reply& reply) {
    return table().run(*this, command, reply);
}

bool HfIso15Commands::writeByte(const QByteArray& name, const AtCommand& command,
                                quint8 HfTag::*value, bool HfTag::*locked, Reply& reply) {
    HfTag* tag = m_state.tagFor(name, reply, HfMemory::Iso15Blocks);
    if (tag == nullptr) {
        return false;
    }
    const QList<QByteArray>& args = command.arguments;
    // The size check requires exactly two digits, so "7" is refused and "07" accepted. The flag
    // must be a valid bit, but its value has no effect on the write.
    if (args.size() != 2 || args[0].size() != 2 || !isHex(args[0]) || !bitArgument(args[1])) {
        return refuse(reply, name, "INVALID ARGUMENTS");
    }
    // Tested after the arguments, so a malformed command reports its arguments even when the byte
    // is locked.
    if (tag->*locked) {
        // Dropping the first letter of the command leaves the field name: "WAFI" gives "AFI
        // LOCKED".
        return refuse(reply, name, name.mid(1) + " LOCKED");
    }
    // "3F" is stored as 63; two hex digits always fit the byte.
    tag->*value = static_cast<quint8>(args[0].toInt(nullptr, 16));
    return true;
}

bool HfIso15Commands::lockByte(const QByteArray& name, const AtCommand& command,
                               bool HfTag::*locked, Reply& reply) {
    HfTag* tag = m_state.tagFor(name, reply, HfMemory::Iso15Blocks);
    if (tag == nullptr) {
        return false;
    }
    // The flag is the sole argument, so the whole argument text is checked instead of a list.
    if (!bitArgument(command.argumentText)) {
        return refuse(reply, name, "INVALID ARGUMENTS");
    }
    // A second lock fails, as the tag answers "already locked".
    if (tag->*locked) {
        return refuse(reply, name, name.mid(1) + " LOCKED");
    }
    // Locking keeps the current value, and no command here clears the flag again.
    tag->*locked = true;
    return true;
}

bool HfIso15Commands::writeAfi(const AtCommand& command, Reply& reply) {
    return writeByte("WAFI", command, &HfTag::afi, &HfTag::afiLocked, reply);
}

bool HfIso15Commands::lockAfi(const AtCommand& command, Reply& reply) {
    return lockByte("LAFI", command, &HfTag::afiLocked, reply);
}

bool HfIso15Commands::writeDsfid(const AtCommand& command, Reply& reply) {
    return writeByte("WDSFID", command, &HfTag::dsfid, &HfTag::dsfidLocked, reply);
}

bool HfIso15Commands::lockDsfid(const AtCommand& command, Reply& reply) {
    return lockByte("LDSFID", command, &HfTag::dsfidLocked, reply);
}

}  // namespace tagbench::sim
