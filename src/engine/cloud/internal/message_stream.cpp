#include "engine/cloud/internal/message_stream.h"

#include "engine/base/log.h"
#include "engine/cloud/cloudauth.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

namespace orb::internal {

MessageStream::MessageStream() : m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_retry.setSingleShot(true);
    QObject::connect(&m_retry, &QTimer::timeout, this, &MessageStream::connectNow);
}

MessageStream::~MessageStream()
{
    close();
}

void MessageStream::open(const QUrl& url)
{
    close();
    m_url = url;
    m_active = true;
    m_backoffMs = 0;
    m_retry.start(0);
}

void MessageStream::close()
{
    m_active = false;
    m_retry.stop();
    drop();
}

void MessageStream::drop()
{
    ++m_generation;
    m_ready = false;
    if (QNetworkReply* r = m_reply.data()) {
        m_reply.clear();
        r->abort();
        r->deleteLater();
    }
}

void MessageStream::connectNow()
{
    if (!m_active)
        return;
    const quint64 gen = ++m_generation;
    m_reader.clear();
    AuthClient::instance().tokenForRequest(std::exchange(m_forceRefresh, false)).then(this, [this, gen](const QString& token) {
        if (!m_active || gen != m_generation)
            return;
        if (token.isEmpty()) {
            restart(30000);
            return;
        }
        QNetworkRequest request(m_url);
        request.setRawHeader("Accept", "text/event-stream");
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setTransferTimeout(0);
        QNetworkReply* reply = m_manager->get(request);
        m_reply = reply;
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
            if (reply != m_reply)
                return;
            m_reader.feed(
                reply->readAll(), [this](const QByteArray& name, const QByteArray& data) { dispatch(name, data); },
                [this, reply] { return m_active && reply == m_reply; });
        });
        QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            if (reply == m_reply)
                onFinished();
        });
    });
}

void MessageStream::dispatch(const QByteArray& name, const QByteArray& data)
{
    if (name == "message") {
        emit message(data);
    } else if (name == "ready") {
        m_ready = true;
        m_backoffMs = 0;
        emit ready();
    } else if (name == "cancel") {
        log::info(QStringLiteral("The push message stream was closed by the service"));
        close();
    } else if (name == "auth_revoked") {
        m_forceRefresh = true;
        restart(0);
    }
}

void MessageStream::onFinished()
{
    const int status = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    m_reply.clear();
    m_ready = false;
    if (!m_active)
        return;
    if (status == 403) {
        close();
        emit deviceRefused();
        return;
    }
    if (status == 401)
        m_forceRefresh = true;
    m_backoffMs = m_backoffMs == 0 ? 200 : std::min(m_backoffMs * 2, 30000);
    restart(m_backoffMs);
}

void MessageStream::restart(int delayMs)
{
    drop();
    m_retry.start(delayMs);
}

} // namespace orb::internal
