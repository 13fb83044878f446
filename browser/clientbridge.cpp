#include "clientbridge.h"

ClientBridge::ClientBridge(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
}

void ClientBridge::invokeMethod(int frameId, const QString &frameUrl, const QString &method,
                                const QVariantList &arguments)
{
    m_handler(frameId, frameUrl, method, arguments);
}
