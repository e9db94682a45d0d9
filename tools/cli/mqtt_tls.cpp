#include "mqtt_tls.h"

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace tagbench::cli {

void MqttTls::watch(mosquitto* client, const QString& host) {
    m_host = host;
    // The alerts of the handshake are watched: when this side ends it with one, the verdict on the
    // broker's certificate is still at hand. libmosquitto keeps its own data in another slot.
    auto* ssl = static_cast<SSL*>(mosquitto_ssl_get(client));
    if (ssl) {
        SSL_set_app_data(ssl, this);
        SSL_set_info_callback(ssl, &MqttTls::onInfo);
    }
}

void MqttTls::onInfo(const ::ssl_st* ssl, int where, int) {
    if (!(where & SSL_CB_ALERT) || !(where & SSL_CB_WRITE)) {
        return;
    }
    const long verdict = SSL_get_verify_result(ssl);
    if (verdict != X509_V_OK) {
        auto* self = static_cast<MqttTls*>(SSL_get_app_data(ssl));
        // libmosquitto checks the name itself, after the chain, and refuses without a code.
        self->m_verifyError = verdict == X509_V_ERR_UNSPECIFIED
                                  ? QStringLiteral("it is not made out to %1").arg(self->m_host)
                                  : QString::fromUtf8(X509_verify_cert_error_string(verdict));
    }
}

}  // namespace tagbench::cli
