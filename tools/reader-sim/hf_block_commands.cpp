/*
 * Parses the READ and WRT commands and turns their outcome into reply lines. Both find the
 * selected tag first, then check the arguments, then leave the access rules to HfBlockAccess,
 * whose denial reason becomes the refusal text. A successful read adds the data as uppercase hex,
 * while a successful write adds no line of its own.
 */
#include "hf_block_commands.h"

#include <limits>

#include "at_arguments.h"

namespace tagbench::sim {

namespace {

constexpr int kMaxInt = std::numeric_limits<int>::max();

}  // namespace

const CommandTable<HfBlockCommands>& HfBlockCommands::table() {
    using C = HfBlockCommands;
    static const CommandTable<C> rows{
        {"READ", nullptr, nullptr, &C::read},
        {"WRT", nullptr, nullptr, &C::write},
    };
    return rows;
}

std::optional<bool> HfBlockCommands::execute(const AtCommand& command, Reply& reply) {
    return table().run(*this, command, reply);
}

bool HfBlockCommands::read(const AtCommand& command, Reply& reply) {
    HfTag* tag = m_state.tagFor("READ", reply);
    if (tag == nullptr) {
        return false;
    }
    // Any non-negative int passes here. Whether the tag has that block is decided by
    // HfBlockAccess, which gives a more exact reason.
    const auto block = decimalArgument(command.argumentText, 0, kMaxInt);
    if (!block) {
        return refuse(reply, "READ", "INVALID ARGUMENTS");
    }
    QByteArray data;
    if (const auto denied = HfBlockAccess(m_state, *tag).read(*block, data)) {
        return refuse(reply, "READ", denied->reason);
    }
    reply.add("+READ: " + data.toHex().toUpper());
    return true;
}

bool HfBlockCommands::write(const AtCommand& command, Reply& reply) {
    HfTag* tag = m_state.tagFor("WRT", reply);
    if (tag == nullptr) {
        return false;
    }
    // Block, data and, optionally, the ISO 15693 option flag (taken by every kind, used by none
    // of the simulated tags).
    const QList<QByteArray>& args = command.arguments;
    const bool argumentCount = args.size() == 2 || args.size() == 3;
    // A wrong argument count leaves block empty, and the test below then stops before it indexes
    // args[1].
    const auto block = argumentCount ? decimalArgument(args[0], 0, kMaxInt) : std::nullopt;
    if (!block || !isHex(args[1]) || (args.size() == 3 && !bitArgument(args[2]))) {
        return refuse(reply, "WRT", "INVALID ARGUMENTS");
    }
    // Two hex digits make a byte, so a 4-byte page takes 8 digits. Kinds without memory skip this
    // check so that the access layer can answer "NOT SUPPORTED BY".
    if (args[1].size() != 2 * tag->kind->blockSize && tag->kind->memory != HfMemory::None) {
        return refuse(reply, "WRT", "INVALID DATA LENGTH");
    }
    if (const auto denied =
            HfBlockAccess(m_state, *tag).write(*block, QByteArray::fromHex(args[1]))) {
        return refuse(reply, "WRT", denied->reason);
    }
    return true;
}

}  // namespace tagbench::sim
