#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <deque>

#include "bridge_log.h"
#include "retry_backoff.h"

class QNetworkReply;

namespace tagbench::cli {

// Posts documents to a capture endpoint one after the other. An accepted document (2xx) is done;
// one the server refuses (4xx other than 408 and 429) is dropped with the server's reason; any
// other failure (5xx, no connection, no answer in time, an answer too large) is tried again after
// a growing pause. Documents wait in a bounded queue: past it the oldest is dropped and counted.
class EpcisCapture final : public QObject {
    Q_OBJECT
public:
    struct Options {
        QUrl url;
        // "USER:PASSWORD" for basic authentication; empty: none.
        QByteArray auth;
        std::size_t queueLimit = 256;
        std::chrono::milliseconds answerLimit{10000};
        std::chrono::milliseconds firstRetry{1000};
        std::chrono::milliseconds retryLimit{60000};
    };

    explicit EpcisCapture(Options options, QObject* parent = nullptr);
    ~EpcisCapture() override;

    void send(QByteArray document);

    quint64 accepted() const { return m_accepted; }
    quint64 refused() const { return m_refused; }
    quint64 dropped() const { return m_dropped; }
    quint64 retries() const { return m_retries; }
    // Waiting, including the one on its way.
    qsizetype queued() const { return qsizetype(m_queue.size()); }

signals:
    // One line for each answer or failure, naming the host; never the credentials.
    void reported(tagbench::cli::LogLevel level, const QString& line);

private:
    void post();
    void onFinished();
    void retryLater(const QString& why);

    Options m_options;
    QString m_where;
    QNetworkAccessManager m_network;
    std::deque<QByteArray> m_queue;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QTimer m_retry;
    RetryBackoff m_backoff;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    quint64 m_accepted = 0;
    quint64 m_refused = 0;
    quint64 m_dropped = 0;
    quint64 m_retries = 0;
};

}  // namespace tagbench::cli
