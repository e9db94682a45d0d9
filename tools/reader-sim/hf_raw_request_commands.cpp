/*
 * Passes hex requests on to ISO 14443 or ISO 15693 handling and reports the response as uppercase
 * hex. The command table picks the handler, which refuses during a running inventory, then checks
 * the hex, decodes it and gives the bytes to a request object built for that one call on the
 * shared reader state. Both ISO 15693 commands end in one handler, so their replies and refusals
 * carry the same name.
 */
#include "hf_raw_request_commands.h"

#include "at_arguments.h"
#include "hf_iso14_request.h"
#include "hf_iso15_request.h"

namespace tagbench::sim {

namespace {

// A request is whole bytes of hex.
bool validRequest(const QByteArray& text) {
    // fromHex reports no errors, so digits and even length have to be checked before decoding.
    return isHex(text) && text.size() % 2 == 0;
}

// The failure text alone decides: a response without bytes still counts as success and prints just
// the prefix.
bool answerWith(const RawAnswer& answer, const QByteArray& name, Reply& reply) {
    if (!answer.failure.isEmpty()) {
        return refuse(reply, name, answer.failure);
    }
    reply.add("+" + name + ": " + answer.response.toHex().toUpper());
    return true;
}

}  // namespace

const CommandTable<HfRawRequestCommands>& HfRawRequestCommands::table() {
    using C = HfRawRequestCommands;
    static const CommandTable<C> rows{
        {"REQ14", nullptr, nullptr, &C::iso14},
        {"RRQ", nullptr, nullptr, &C::readAlike},
        {"WRQ", nullptr, nullptr, &C::writeAlike},
    };
    return rows;
}

std::optional<bool> HfRawRequestCommands::execute(const AtCommand& command, Reply& reply) {
    return table().run(*this, command, reply);
}

bool HfRawRequestCommands::iso14(const AtCommand& command, Reply& reply) {
    if (m_state.busy("REQ14", reply)) {
        return false;
    }
    if (!validRequest(command.argumentText)) {
        return refuse(reply, "REQ14", "INVALID REQUEST");
    }
    const QByteArray frame = QByteArray::fromHex(command.argumentText);
    return answerWith(HfIso14Request(m_state).answer(frame), "REQ14", reply);
}

bool HfRawRequestCommands::readAlike(const AtCommand& command, Reply& reply) {
    return iso15(command, reply);
}

bool HfRawRequestCommands::writeAlike(const AtCommand& command, Reply& reply) {
    // The reader waits longer for a write-alike answer; the simulated tags answer at once.
    return iso15(command, reply);
}

bool HfRawRequestCommands::iso15(const AtCommand& command, Reply& reply) {
    const QByteArray name = "REQ";
    if (m_state.busy(name, reply)) {
        return false;
    }
    if (!validRequest(command.argumentText)) {
        return refuse(reply, name, "INVALID REQUEST");
    }
    const QByteArray frame = QByteArray::fromHex(command.argumentText);
    return answerWith(HfIso15Request(m_state).answer(frame), name, reply);
}

}  // namespace tagbench::sim
