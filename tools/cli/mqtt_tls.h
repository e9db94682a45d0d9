#pragma once

#include <QString>

struct mosquitto;
struct ssl_st;

namespace tagbench::cli {

// The reason the broker's certificate did not verify on one MQTT client's TLS connection
// ("unable to get local issuer certificate", "IP address mismatch", "certificate has expired"):
// libmosquitto itself only says that the handshake failed.
class MqttTls {
public:
    MqttTls() = default;
    MqttTls(const MqttTls&) = delete;
    MqttTls& operator=(const MqttTls&) = delete;

    // Watches the handshake of the connection the client has just started to the host.
    void watch(mosquitto* client, const QString& host);
    // The reason of the last failed verification since clear(); empty when none failed.
    const QString& verifyError() const { return m_verifyError; }
    void clear() { m_verifyError.clear(); }

private:
    static void onInfo(const ::ssl_st* ssl, int where, int value);

    QString m_host;
    QString m_verifyError;
};

}  // namespace tagbench::cli
