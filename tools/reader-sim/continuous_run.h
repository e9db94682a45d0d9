#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

#include "stream_source.h"

namespace tagbench::sim {

class LineWriter;

// Paces a continuous inventory at a fixed number of sightings per second. Each timer tick
// writes everything that fell due since the last one as a single block, so high rates cost a
// few hundred writes per second rather than one per line.
class ContinuousRun final : public QObject {
    Q_OBJECT
public:
    ContinuousRun(int rate, LineWriter& writer, QObject* parent = nullptr);

    void start(std::unique_ptr<StreamSource> source, int startDelayMs);
    void stop();
    bool running() const { return m_source != nullptr; }

private:
    void tick();

    int m_rate;
    LineWriter& m_writer;
    std::unique_ptr<StreamSource> m_source;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_startUs = 0;
    qint64 m_emitted = 0;
};

}  // namespace tagbench::sim
