#include "hf_inventory_commands.h"

#include "hf_inventory_stream.h"
#include "reader_context.h"

namespace tagbench::sim {

namespace {

// The reader lets the field settle before the first round.
constexpr int kSettleMs = 20;

}  // namespace

const CommandTable<HfInventoryCommands>& HfInventoryCommands::table() {
    using C = HfInventoryCommands;
    static const CommandTable<C> rows{
        {"DTT", &C::detectTagTypes},
        {"INV", &C::inventory},
        {"CINV", &C::start},
        {"BINV", &C::stop},
    };
    return rows;
}

std::optional<bool> HfInventoryCommands::execute(const AtCommand& command, Reply& reply) {
    return table().run(*this, command, reply);
}

void HfInventoryCommands::sightings(const QByteArray& name, bool withType, Reply& reply) const {
    const QByteArray prefix = "+" + name + ": ";
    int count = 0;
    const QList<HfTag>& tags = m_state.population.tags();
    const MovingField& field = m_state.population.field();
    for (qsizetype i = 0; i < field.count(tags.size()); ++i) {
        const HfTag& tag = tags[field.at(i, tags.size())];
        if (!m_state.answersInventory(tag)) {
            continue;
        }
        reply.add(prefix + tag.uidHex + (withType ? ',' + tag.kind->typeWord : QByteArray()));
        ++count;
    }
    if (count == 0) {
        reply.add(prefix + "<NO TAGS FOUND>");
    }
}

bool HfInventoryCommands::detectTagTypes(const AtCommand&, Reply& reply) {
    if (m_state.busy("DTT", reply)) {
        return false;
    }
    sightings("DTT", true, reply);
    return true;
}

bool HfInventoryCommands::inventory(const AtCommand&, Reply& reply) {
    if (m_state.busy("INV", reply)) {
        return false;
    }
    // Type detection looks at the tags the last inventory saw; an inventory moves the field.
    m_state.population.field().beginRound(m_state.population.tags().size());
    sightings("INV", false, reply);
    return true;
}

bool HfInventoryCommands::start(const AtCommand&, Reply& reply) {
    if (m_state.busy("CINV", reply)) {
        return false;
    }
    // The inventory takes the field: the selected tag's session ends.
    m_state.deselect();
    // The context takes ownership of the stream, but the stream keeps a reference to m_state, so
    // the state must outlive it.
    m_state.context.startStream(std::make_unique<HfInventoryStream>(m_state), kSettleMs);
    return true;
}

bool HfInventoryCommands::stop(const AtCommand&, Reply&) {
    // Stopping when nothing runs is not an error: the client cannot always know.
    m_state.context.stopStream();
    return true;
}

}  // namespace tagbench::sim
