#include "epcis_capture.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include "rfid/bounded_json.h"

namespace tagbench::cli {

namespace {

// A capture server answers with a short status or a problem description; far more is no answer.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;
constexpr double kJitter = 0.25;
// A problem description is a flat object of a few texts.
constexpr rfid::JsonLimits kProblemLimits{kMaxAnswerBytes, 8};
// Characters of a server's reason shown in a line.
constexpr qsizetype kMaxReason = 200;

// Refusals worth trying again: the server asks to wait, not to change the document.
bool retriable(int status) {
    return status == 408 || status == 429 || status >= 500;
}

// A server's text in one of our lines: one line, no control characters, not too long.
QString shown(const QString& text) {
    QString result = text.simplified().left(kMaxReason);
    for (QChar& c : result) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char('?');
        }
    }
    return result;
}

// ": title: detail" of a problem description, ": " and the start of whatever else came, or
// nothing for an empty answer.
QString reasonOf(const QByteArray& body) {
    nlohmann::json problem;
    try {
        problem = rfid::parseBoundedJson<nlohmann::json>(body, kProblemLimits,
                                                         QStringLiteral("the answer"));
    } catch (const rfid::InputLimitError&) {
        // Not a problem description of any real server: its text is shown as it came.
    }
    QStringList parts;
    if (problem.is_object()) {
        for (const char* key : {"title", "detail"}) {
            const auto it = problem.find(key);
            if (it != problem.end() && it->is_string()) {
                parts << shown(QString::fromStdString(it->get<std::string>()));
            }
        }
    }
    if (parts.isEmpty()) {
        const QString text = shown(QString::fromUtf8(body));
        return text.isEmpty() ? QString() : QStringLiteral(": ") + text;
    }
    return QStringLiteral(": ") + parts.join(QStringLiteral(": "));
}

}  // namespace

EpcisCapture::EpcisCapture(Options options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_where(QStringLiteral("EPCIS capture at %1").arg(m_options.url.host())),
      m_backoff(m_options.firstRetry, m_options.retryLimit, kJitter,
                [] { return QRandomGenerator::global()->generateDouble(); }) {
    m_deadline.setSingleShot(true);
    m_retry.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_reply) {
            m_timedOut = true;
            m_reply->abort();
        }
    });
    QObject::connect(&m_retry, &QTimer::timeout, this, &EpcisCapture::post);
}

EpcisCapture::~EpcisCapture() {
    if (m_reply) {
        // Finished on the way out without a report: nobody listens any more.
        QObject::disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        delete m_reply;
    }
}

void EpcisCapture::send(QByteArray document) {
    m_queue.push_back(std::move(document));
    // The one on its way stays: it is dropped only by its own answer.
    const std::size_t keep = m_reply ? 1 : 0;
    while (m_queue.size() > std::max(m_options.queueLimit, keep + 1)) {
        m_queue.erase(m_queue.begin() + qsizetype(keep));
        ++m_dropped;
    }
    if (!m_reply && !m_retry.isActive()) {
        post();
    }
}

void EpcisCapture::post() {
    if (m_queue.empty() || m_reply) {
        return;
    }
    QNetworkRequest request(m_options.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/ld+json"));
    request.setRawHeader("Accept", "application/json, application/problem+json");
    request.setRawHeader("GS1-EPCIS-Version", "2.0.0");
    if (!m_options.auth.isEmpty()) {
        request.setRawHeader("Authorization", "Basic " + m_options.auth.toBase64());
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    m_timedOut = false;
    m_tooLarge = false;
    m_reply = m_network.post(request, m_queue.front());
    m_reply->setReadBufferSize(kMaxAnswerBytes + 1);
    QObject::connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (m_reply && m_reply->bytesAvailable() > kMaxAnswerBytes) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    QObject::connect(m_reply, &QNetworkReply::finished, this, &EpcisCapture::onFinished);
    m_deadline.start(m_options.answerLimit);
}

void EpcisCapture::onFinished() {
    m_deadline.stop();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (!reply) {
        return;
    }
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_tooLarge) {
        retryLater(QStringLiteral("answered with more than %1 bytes").arg(kMaxAnswerBytes));
        return;
    }
    if (m_timedOut) {
        retryLater(
            QStringLiteral("gave no answer within %1 ms").arg(m_options.answerLimit.count()));
        return;
    }
    if (status == 0) {
        retryLater(QStringLiteral("could not be reached: ") + reply->errorString());
        return;
    }
    const QByteArray body = reply->readAll();
    const QString code = QStringLiteral("%1 %2").arg(status).arg(
        shown(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    if (status >= 200 && status < 300) {
        m_queue.pop_front();
        ++m_accepted;
        m_backoff.reset();
        QString line = m_where + QStringLiteral(" accepted a document (%1)").arg(code.trimmed());
        const QByteArray location = reply->rawHeader("Location");
        if (!location.isEmpty()) {
            line += QStringLiteral(", capture job ") + shown(QString::fromUtf8(location));
        }
        emit reported(LogLevel::info, line);
        post();
        return;
    }
    const QString reason = reasonOf(body);
    if (retriable(status)) {
        retryLater(QStringLiteral("failed (%1)%2").arg(code.trimmed(), reason));
        return;
    }
    m_queue.pop_front();
    ++m_refused;
    emit reported(
        LogLevel::error,
        m_where + QStringLiteral(" refused a document (%1)%2").arg(code.trimmed(), reason));
    post();
}

void EpcisCapture::retryLater(const QString& why) {
    ++m_retries;
    const std::chrono::milliseconds pause = m_backoff.next();
    emit reported(LogLevel::warning,
                  m_where + QLatin1Char(' ') + why +
                      QStringLiteral("; trying again in %1 ms").arg(pause.count()));
    m_retry.start(pause);
}

}  // namespace tagbench::cli
