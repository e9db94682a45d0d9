#pragma once

#include <QByteArray>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include "sim_options.h"

namespace tagbench::sim {

class Link;

// Everything a connection sends passes here, where the output faults are applied: garbage
// lines, bad values, 1-byte delivery and the boot loader's binary answers.
class LineWriter final : public QObject {
    Q_OBJECT
public:
    LineWriter(Link& link, const SimOptions& options, quint32 seed, QObject* parent = nullptr);

    void sendLines(const QList<QByteArray>& lines);
    // Complete, terminated lines.
    void sendBlock(const QByteArray& bytes);
    void sendBinary();

    qint64 backlog() const;
    void closeWhenDrained();

private:
    void push(const QByteArray& bytes);
    void sendNextByte();
    QByteArray garbageLine();

    Link& m_link;
    bool m_garbage;
    bool m_badValues;
    bool m_split;
    QRandomGenerator m_random;
    QByteArray m_queue;
    qsizetype m_queueHead = 0;
    QTimer m_splitTimer;
    bool m_closeWhenDrained = false;
};

}  // namespace tagbench::sim
