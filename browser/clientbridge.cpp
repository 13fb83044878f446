/*
 * Passes calls arriving from page script straight to the two callbacks given at construction; both
 * must be callable, since invoking an empty std::function throws.
 */
#include "clientbridge.h"

ClientBridge::ClientBridge(Handler handler, RefusalHandler refusals, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_refusals(std::move(refusals))
{
}

void ClientBridge::invokeMethod(int frameId, const QString &frameUrl, const QString &method,
                                const QVariantList &arguments)
{
    m_handler(frameId, frameUrl, method, arguments);
}

void ClientBridge::callRefused(const QString &frameUrl, const QString &address)
{
    m_refusals(frameUrl, address);
}
