/*
 * Sends requests and guards each reply on its way back. get() and post() both fill in the time-out
 * before sending, then pass the reply through sent(), which connects the owner's slot and the size
 * check.
 */
#include "requestsender.h"

#include "logging.h"
#include "replyvalue.h"

#include <QNetworkReply>

RequestSender::RequestSender(QObject *owner)
    : m_manager(new QNetworkAccessManager(owner))
{
}

QNetworkRequest RequestSender::withTimeout(QNetworkRequest request) const
{
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(m_transferTimeoutMs);
    return request;
}

QNetworkReply *RequestSender::sent(QNetworkReply *reply, qint64 sizeCap) const
{
    // With the owner as context, the connection ends when the owner is destroyed.
    if (m_finished)
        QObject::connect(reply, &QNetworkReply::finished, m_owner, [finished = m_finished, reply] { finished(reply); });
    const qint64 cap = sizeCap > 0 ? sizeCap : defaultSizeCap;
    // The announced length stops a large reply before its body comes; the bytes received stop one without it.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64 total) {
        // An unknown length is reported as -1 and passes, leaving the received count to decide.
        if (received <= cap && total <= cap)
            return;
        qCWarning(lcApp).noquote() << "reply larger than" << cap << "bytes aborted:" << reply->url().path();
        // Marked first, because abort() makes the reply emit finished, and the slot may read the
        // mark.
        markTooLarge(reply);
        reply->abort();
    });
    return reply;
}

QNetworkReply *RequestSender::get(QNetworkRequest request, qint64 sizeCap) const
{
    return sent(m_manager->get(withTimeout(std::move(request))), sizeCap);
}

QNetworkReply *RequestSender::post(QNetworkRequest request, const QByteArray &body, qint64 sizeCap) const
{
    return sent(m_manager->post(withTimeout(std::move(request)), body), sizeCap);
}
