#pragma once

#include <QObject>
#include <QTcpServer>

#include "model_catalogue.h"
#include "sim_options.h"

namespace tagbench::sim {

// Accepts TCP clients; each connection gets a simulated reader of its own.
class TcpListener final : public QObject {
    Q_OBJECT
public:
    TcpListener(const SimOptions& options, const ModelInfo& model, QObject* parent = nullptr);

    // The error text on failure, empty on success.
    QString listen();
    quint16 port() const { return m_server.serverPort(); }
    QString host() const;

private:
    void accept();

    const SimOptions& m_options;
    const ModelInfo& m_model;
    QTcpServer m_server;
};

}  // namespace tagbench::sim
