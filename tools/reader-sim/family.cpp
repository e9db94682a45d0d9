/*
 * Chooses what answers a reader's lines: a replay player in the options wins over the model's
 * protocol, and a protocol other than Ascii gets the AT family.
 */
#include "family.h"

#include "ascii_family.h"
#include "at_family.h"
#include "reader_context.h"
#include "replay_family.h"
#include "replay_player.h"

namespace tagbench::sim {

std::unique_ptr<Family> Family::create(ReaderContext& context) {
    if (ReplayPlayer* player = context.options().replay) {
        return std::make_unique<ReplayFamily>(context, *player);
    }
    if (context.model().protocol == Protocol::Ascii) {
        return std::make_unique<AsciiFamily>(context);
    }
    return std::make_unique<AtFamily>(context);
}

}  // namespace tagbench::sim
