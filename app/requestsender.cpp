/*
 * Sends GET and POST requests through a network manager owned by the given object, giving them a
 * default transfer timeout.
 */
#include "requestsender.h"

RequestSender::RequestSender(QObject *owner)
    : m_manager(new QNetworkAccessManager(owner))
{
}

QNetworkRequest RequestSender::withTimeout(QNetworkRequest request) const
{
    // Zero means that no timeout was set; a caller's own value stays.
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(m_transferTimeoutMs);
    return request;
}

QNetworkReply *RequestSender::get(QNetworkRequest request) const
{
    return m_manager->get(withTimeout(std::move(request)));
}

QNetworkReply *RequestSender::post(QNetworkRequest request, const QByteArray &body) const
{
    return m_manager->post(withTimeout(std::move(request)), body);
}
