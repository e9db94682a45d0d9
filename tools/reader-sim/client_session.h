#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>
#include <memory>

#include "continuous_run.h"
#include "family.h"
#include "line_writer.h"
#include "reader_context.h"

namespace tagbench::sim {

class Link;

// One simulated reader serving one connection. Every connection starts from the same power-on
// state; nothing is carried from one connection to the next. Commands run strictly one after
// another; the input faults (delay, silence, forced errors, dropping) are applied here.
class ClientSession final : public QObject, public ReaderContext {
    Q_OBJECT
public:
    // Takes ownership of the link.
    ClientSession(Link* link, const SimOptions& options, const ModelInfo& model,
                  QObject* parent = nullptr);
    ~ClientSession() override;

    const ModelInfo& model() const override { return m_model; }
    const SimOptions& options() const override { return m_options; }
    QRandomGenerator& random() override { return m_random; }
    void startStream(std::unique_ptr<StreamSource> source, int startDelayMs) override;
    void stopStream() override;
    bool streaming() const override { return m_run.running(); }
    void sendUnsolicited(const QList<QByteArray>& lines) override { m_writer.sendLines(lines); }

signals:
    void finished();

private:
    void receive(const QByteArray& bytes);
    void pump();
    void execute(const QByteArray& line);
    void answer(const Reply& reply);
    bool forcedFailure(const QByteArray& line) const;
    void addFailureText(const QByteArray& line, Reply& reply) const;
    void shutDown();

    const SimOptions& m_options;
    const ModelInfo& m_model;
    Link* m_link;
    QRandomGenerator m_random;
    LineWriter m_writer;
    ContinuousRun m_run;
    std::unique_ptr<Family> m_family;
    QTimer m_heartbeat;
    QByteArray m_inbox;
    QList<QByteArray> m_queue;
    bool m_busy = false;
    bool m_closing = false;
    int m_commands = 0;
};

}  // namespace tagbench::sim
