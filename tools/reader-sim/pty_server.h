#pragma once

#include <QObject>
#include <QTimer>

#include "model_catalogue.h"
#include "sim_options.h"

namespace tagbench::sim {

// Serves a pseudo-terminal. Each time a client opens the port after the previous one closed
// it, a fresh reader answers, as after a power cycle.
class PtyServer final : public QObject {
    Q_OBJECT
public:
    PtyServer(const SimOptions& options, const ModelInfo& model, QObject* parent = nullptr);
    ~PtyServer() override;

    // The error text on failure, empty on success.
    QString open();
    QString path() const { return m_path; }

private:
    void startSession();
    void waitForClient();

    const SimOptions& m_options;
    const ModelInfo& m_model;
    int m_fd = -1;
    QString m_path;
    QTimer m_reopenPoll;
};

}  // namespace tagbench::sim
