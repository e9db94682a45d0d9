#pragma once

#include <QList>
#include <utility>

namespace tagbench::reader {

// Says once per run that a round was handed on at the cap.
void warnRoundAtCap(qsizetype maxRows);

// The rows of the continuous-inventory round in progress. Rows are kept only while a run that
// this program started is on: lines a reader sends at other times answer nothing that was asked.
// A round that reaches the cap without its end is handed on as it stands, so a reader that never
// ends a round cannot take all memory, and nothing is dropped.
template <typename Row>
class ContinuousRound {
public:
    // Twice the simulator's largest field (100,000 tags, all on one antenna), far above the
    // rounds of real readers.
    static constexpr qsizetype kMaxRows = 200'000;

    // A run begins with an empty round.
    void start() {
        m_rows.clear();
        m_running = true;
        m_warned = false;
    }
    // The run is over; rows still held are the caller's to take.
    void stop() { m_running = false; }
    // The run did not start after all: nothing of it is kept.
    void abandon() {
        m_running = false;
        m_rows.clear();
    }
    bool running() const { return m_running; }

    // True when the round has reached the cap and is to be handed on now.
    bool add(Row row) {
        m_rows.append(std::move(row));
        if (m_rows.size() < m_maxRows) {
            return false;
        }
        if (!m_warned) {
            m_warned = true;
            warnRoundAtCap(m_maxRows);
        }
        return true;
    }
    QList<Row> take() { return std::exchange(m_rows, {}); }
    const QList<Row>& rows() const { return m_rows; }

    void setMaxRows(qsizetype maxRows) { m_maxRows = maxRows; }

private:
    QList<Row> m_rows;
    qsizetype m_maxRows = kMaxRows;
    bool m_running = false;
    bool m_warned = false;
};

}  // namespace tagbench::reader
