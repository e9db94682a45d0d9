/*
 * Answers three identification words from an identity fixed at construction; a malformed frame or
 * another word leaves the reply empty.
 */
#include "ascii_family.h"

#include "ascii_frame.h"
#include "reader_context.h"

namespace tagbench::sim {

AsciiFamily::AsciiFamily(ReaderContext& context)
    : m_identity(
          DeviceIdentity::of(context.model(), context.options().seed, context.options().markup)) {}

void AsciiFamily::handleLine(const QByteArray& line, Reply& reply) {
    const auto word = asciiFrameWord(line);
    if (!word) {
        return;
    }
    const DeviceIdentity& id = m_identity;
    if (*word == "RFW") {
        reply.add(id.firmwareName + ' ' + id.firmwareVersion);
    } else if (*word == "RHW") {
        reply.add(id.hardwareName + ' ' + id.hardwareVersion);
    } else if (*word == "REV") {
        // The two versions join without a blank: hardware 0201 and firmware 0107 give "02010107"
        // when markup is off.
        reply.add(id.hardwareName + ' ' + id.hardwareVersion + id.firmwareVersion);
    }
}

}  // namespace tagbench::sim
