#pragma once

#include <QRandomGenerator>
#include <memory>

#include "model_catalogue.h"
#include "sim_options.h"
#include "stream_source.h"

namespace tagbench::sim {

// What a command family may use of the connection it serves.
class ReaderContext {
public:
    virtual ~ReaderContext() = default;

    virtual const ModelInfo& model() const = 0;
    virtual const SimOptions& options() const = 0;
    // Seeded per connection, so every connection sees the same sequence.
    virtual QRandomGenerator& random() = 0;

    virtual void startStream(std::unique_ptr<StreamSource> source, int startDelayMs) = 0;
    virtual void stopStream() = 0;
    virtual bool streaming() const = 0;
    // Lines the reader sends on its own, outside any answer.
    virtual void sendUnsolicited(const QList<QByteArray>& lines) = 0;
};

}  // namespace tagbench::sim
