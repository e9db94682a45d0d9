/*
 * Answers each line with any detail lines and then one closing OK or ERROR, passing whatever is
 * not plain identification to the band's command set.
 */
#include "at_family.h"

#include "reader_context.h"

namespace tagbench::sim {

AtFamily::AtFamily(ReaderContext& context)
    : m_identity(
          DeviceIdentity::of(context.model(), context.options().seed, context.options().markup)),
      m_commands(AtCommandSetRegistry::create(context.model().band, context)) {}

void AtFamily::handleLine(const QByteArray& line, Reply& reply) {
    bool ok = false;
    if (line == "AT") {
        ok = true;
    } else if (line == "ATI") {
        reply.add("+SW: " + m_identity.firmwareName + ' ' + m_identity.firmwareVersion);
        reply.add("+HW: " + m_identity.hardwareName + ' ' + m_identity.hardwareVersion);
        reply.add("+SERIAL: " + m_identity.serialNumber);
        ok = true;
    } else if (const auto command = AtCommand::parse(line); command && m_commands) {
        // An empty result means the set lacks the command and counts as failure.
        ok = m_commands->execute(*command, reply).value_or(false);
    }
    // Must stay last: ClientSession::execute removes the final line for endless answers.
    reply.add(ok ? "OK" : "ERROR");
}

}  // namespace tagbench::sim
