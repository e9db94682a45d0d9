/*
 * Turns the command line into a running simulator: it parses the options, prepares the optional
 * replay player and shared UHF tags, opens the TCP listener and the pseudo-terminal, and then
 * enters the event loop. The player and the tags travel as raw pointers inside options, so they
 * must be set before a server is constructed. They are also declared ahead of the servers, because
 * locals are destroyed in reverse order and the pointers must not outlive their targets.
 */
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "avahi_announcer.h"
#include "model_catalogue.h"
#include "pty_server.h"
#include "replay_player.h"
#include "sim_options.h"
#include "tcp_listener.h"
#include "uhf_tag_population.h"

using namespace tagbench::sim;

namespace {

void say(const QString& line, std::FILE* stream = stdout) {
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    // Piped standard output is normally fully buffered; without the flush a script waiting for the
    // listening line could see nothing while the event loop runs.
    std::fflush(stream);
}

}  // namespace

// The first line on standard output names where the reader listens (TCP if enabled, otherwise
// the pseudo-terminal), so scripts and tests can start it on port 0 and read the port back.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tagbench-sim"));

    const SimOptionsResult parsed = parseSimOptions(QCoreApplication::arguments());
    if (parsed.help) {
        say(parsed.helpText);
        return 0;
    }
    // A bad command line exits with 2; a trace, port or pseudo-terminal that fails to open exits
    // with 1. The messages go to stderr, which keeps them out of the output that scripts read.
    if (!parsed.options) {
        say(QStringLiteral("tagbench-sim: %1").arg(parsed.error), stderr);
        return 2;
    }
    SimOptions options = *parsed.options;
    // The name must be one the catalogue knows, since find() gives nullptr for others.
    const ModelInfo& model = *ModelCatalogue::find(options.model);
    std::unique_ptr<ReplayPlayer> player;
    if (!options.replayFile.isEmpty()) {
        QString error;
        std::optional<ReplayTrace> trace = ReplayTrace::load(options.replayFile, error);
        if (!trace) {
            say(QStringLiteral("tagbench-sim: %1").arg(error), stderr);
            return 1;
        }
        player = std::make_unique<ReplayPlayer>(std::move(*trace), options.replayFast);
        options.replay = player.get();
    }

    std::unique_ptr<UhfTagPopulation> sharedTags;
    if (!options.fieldPlan.isEmpty()) {
        sharedTags = std::make_unique<UhfTagPopulation>(
            options.tags, model.antennas, options.seed, options.epcMemoryBits,
            FieldPlan{options.fieldPlan, options.fieldPeriod}, options.field);
        options.sharedUhfTags = sharedTags.get();
    }

    std::unique_ptr<TcpListener> listener;
    std::unique_ptr<AvahiAnnouncer> announcer;
    if (options.tcp) {
        listener = std::make_unique<TcpListener>(options, model);
        // An empty string means success here, as it does for pty->open() below.
        if (const QString error = listener->listen(); !error.isEmpty()) {
            say(QStringLiteral("tagbench-sim: %1").arg(error), stderr);
            return 1;
        }
        say(QStringLiteral("Listening on %1:%2").arg(listener->host()).arg(listener->port()));
    }
    std::unique_ptr<PtyServer> pty;
    if (options.serial) {
        pty = std::make_unique<PtyServer>(options, model);
        if (const QString error = pty->open(); !error.isEmpty()) {
            say(QStringLiteral("tagbench-sim: %1").arg(error), stderr);
            return 1;
        }
        say(QStringLiteral("Serial port %1").arg(pty->path()));
    }
    say(QStringLiteral("Simulating %1 with %2 tags (seed %3)")
            .arg(QString::fromLatin1(model.hardwareName))
            .arg(options.tags)
            .arg(options.seed));
    if (player) {
        say(QStringLiteral("Replaying %1").arg(options.replayFile));
    }
    if (options.announce) {
        announcer = std::make_unique<AvahiAnnouncer>(
            model.hardwareName + " simulator on port " + QByteArray::number(listener->port()),
            listener->port());
        announcer->start();
    }
    return QCoreApplication::exec();
}
