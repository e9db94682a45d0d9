#pragma once

#include <QByteArray>
#include <QList>
#include <memory>

#include "stream_source.h"

namespace tagbench::sim {

// A continuous inventory whose rounds never end: the lines of `inner` without its round ends.
class WithoutRoundEnds final : public StreamSource {
public:
    explicit WithoutRoundEnds(std::unique_ptr<StreamSource> inner) : m_inner(std::move(inner)) {}
    void produce(int budget, QByteArray& out) override;

private:
    std::unique_ptr<StreamSource> m_inner;
};

// An answer that never ends: its lines over and over, one per budget unit, and never a final
// line.
class EndlessAnswer final : public StreamSource {
public:
    explicit EndlessAnswer(QList<QByteArray> lines) : m_lines(std::move(lines)) {}
    void produce(int budget, QByteArray& out) override;

private:
    QList<QByteArray> m_lines;
    qsizetype m_next = 0;
};

}  // namespace tagbench::sim
