/*
 * Answers the inventory commands of a UHF reader, both those that reply with tag lines at once and
 * those that start or stop a continuous run. A command enters through execute, which finds its
 * handler in the static table. One-shot handlers walk the moving field of an antenna and write
 * into the reply, while the start handlers pass a UhfInventoryStream to the reader context.
 * m_running remembers the kind of run started here, and while it is set the other inventories and
 * further starts are refused.
 */
#include "uhf_inventory_commands.h"

#include <QMap>

#include "at_arguments.h"
#include "reader_context.h"

namespace tagbench::sim {

namespace {

constexpr char kNoTags[] = "<NO TAGS FOUND>";
// Without fast start the reader lets the carrier settle before the first round.
constexpr int kSettleMs = 20;
constexpr int kMaxReportWindowMs = 10000;

QByteArray cycleEnd(const QByteArray& prefix, int antenna) {
    return prefix + "<ROUND FINISHED, ANT=" + QByteArray::number(antenna) + ">";
}

}  // namespace

UhfInventoryCommands::UhfInventoryCommands(UhfReaderState& state, ReaderContext& context)
    : m_state(state), m_context(context) {}

const CommandTable<UhfInventoryCommands>& UhfInventoryCommands::table() {
    using C = UhfInventoryCommands;
    // Built on the first call and shared by all instances, since the rows hold member pointers and
    // no object. INVR alone uses the last slot, and its handler is the one that reads the argument
    // text.
    static const CommandTable<C> rows{
        {"INV", &C::inventory},
        {"MINV", &C::muxInventory},
        {"INVR", nullptr, nullptr, &C::inventoryReport},
        {"CINV", &C::startSingle},
        {"CMINV", &C::startMux},
        {"CINVR", &C::startReport},
        {"BINV", &C::stop},
        {"BINVR", &C::stopReport},
    };
    return rows;
}

std::optional<bool> UhfInventoryCommands::execute(const AtCommand& command, Reply& reply) {
    // A stop from elsewhere (the session ending a run) leaves nothing running.
    if (!m_context.streaming()) {
        m_running.reset();
    }
    return table().run(*this, command, reply);
}

// True means the refusal is already in the reply, so the caller only has to return false.
bool UhfInventoryCommands::busy(const QByteArray& name, Reply& reply) {
    if (!m_running) {
        return false;
    }
    refuse(reply, name, "INVENTORY RUNNING");
    return true;
}

int UhfInventoryCommands::sightings(int antenna, const QByteArray& prefix, Reply& reply) {
    int count = 0;
    const QList<UhfTag>& tags = m_state.population.tags();
    const QList<int>& before = m_state.population.onAntenna(antenna);
    MovingField& field = m_state.population.field(antenna);
    // Moves the field on before any position is read. The field yields positions, which the
    // antenna's list turns into population indices.
    field.beginRound(before.size());
    for (qsizetype i = 0; i < field.count(before.size()); ++i) {
        const int index = before[field.at(i, before.size())];
        if (!m_state.population.present(index)) {
            continue;
        }
        reply.add(prefix + m_state.tagLine(tags[index], antenna, m_context.random()));
        ++count;
    }
    // Noted once per round however many tags answered, and not at all for an empty round.
    if (count > 0) {
        m_state.noteSighting();
    }
    return count;
}

bool UhfInventoryCommands::inventory(const AtCommand&, Reply& reply) {
    if (busy("INV", reply)) {
        return false;
    }
    // Comes after the busy check, so a refused command does not count as an inventory.
    m_state.population.noteInventory();
    if (sightings(m_state.inventoryAntenna, "+INV: ", reply) == 0) {
        reply.add(QByteArray("+INV: ") + kNoTags);
    }
    return true;
}

bool UhfInventoryCommands::muxInventory(const AtCommand&, Reply& reply) {
    if (busy("MINV", reply)) {
        return false;
    }
    m_state.population.noteInventory();
    // An antenna listed twice gets two rounds, each with its own end line. With the sequence 1, 3
    // and a single tag on antenna 1, the reply is the tag line, the end for 1, the no-tags line
    // and the end for 3.
    for (const int antenna : m_state.muxSequence) {
        if (sightings(antenna, "+MINV: ", reply) == 0) {
            reply.add(QByteArray("+MINV: ") + kNoTags);
        }
        reply.add(cycleEnd("+MINV: ", antenna));
    }
    return true;
}

bool UhfInventoryCommands::inventoryReport(const AtCommand& command, Reply& reply) {
    // The argument is the report window in milliseconds: the reader cycles through its
    // multiplex sequence for that long and then reports every tag once, with the antenna it
    // answered on.
    const auto window = decimalArgument(command.argumentText, 0, kMaxReportWindowMs);
    if (!window) {
        return refuse(reply, "INVR", "INVALID REPORT WINDOW");
    }
    if (busy("INVR", reply)) {
        return false;
    }
    m_state.population.noteInventory();
    // Keyed by population index, so tags come out once each and in index order. A later insert
    // overwrites: a tag answering on antenna 1 and then on 2 is reported with 2.
    QMap<int, int> antennaOf;
    QList<int> visited;
    for (const int antenna : m_state.muxSequence) {
        const QList<int>& before = m_state.population.onAntenna(antenna);
        MovingField& field = m_state.population.field(antenna);
        // A repeated antenna moves its field on only once per command, unlike in muxInventory.
        if (!visited.contains(antenna)) {
            visited.append(antenna);
            field.beginRound(before.size());
        }
        for (qsizetype i = 0; i < field.count(before.size()); ++i) {
            const int index = before[field.at(i, before.size())];
            if (m_state.population.present(index)) {
                antennaOf.insert(index, antenna);
            }
        }
    }
    for (auto it = antennaOf.cbegin(); it != antennaOf.cend(); ++it) {
        const UhfTag& tag = m_state.population.tags()[it.key()];
        reply.add("+INVR: " + m_state.reportLine(tag, it.value(), m_context.random()));
    }
    if (antennaOf.isEmpty()) {
        reply.add(QByteArray("+INVR: ") + kNoTags);
    } else {
        m_state.noteSighting();
    }
    // The tags were read above without waiting; the window is only passed on as the reply's hold
    // time, also when no tag was found.
    reply.holdMs = *window;
    return true;
}

bool UhfInventoryCommands::start(UhfInventoryStream::Kind kind, const QByteArray& name,
                                 Reply& reply) {
    if (busy(name, reply)) {
        return false;
    }
    // The stream keeps references to m_state and the random generator, so both must outlive it.
    m_context.startStream(std::make_unique<UhfInventoryStream>(kind, m_state, m_context.random()),
                          m_state.switches.fastStart ? 0 : kSettleMs);
    m_running = kind;
    return true;
}

bool UhfInventoryCommands::startSingle(const AtCommand&, Reply& reply) {
    return start(UhfInventoryStream::Kind::Single, "CINV", reply);
}

bool UhfInventoryCommands::startMux(const AtCommand&, Reply& reply) {
    return start(UhfInventoryStream::Kind::Mux, "CMINV", reply);
}

bool UhfInventoryCommands::startReport(const AtCommand&, Reply& reply) {
    return start(UhfInventoryStream::Kind::Report, "CINVR", reply);
}

bool UhfInventoryCommands::stop(const AtCommand&, Reply&) {
    // Stopping when nothing runs is not an error: the client cannot always know.
    m_context.stopStream();
    m_running.reset();
    return true;
}

bool UhfInventoryCommands::stopReport(const AtCommand&, Reply&) {
    // An empty m_running never equals Report, so this succeeds without effect when nothing runs,
    // and leaves a CINV or CMINV run going.
    if (m_running == UhfInventoryStream::Kind::Report) {
        m_context.stopStream();
        m_running.reset();
    }
    return true;
}

}  // namespace tagbench::sim
