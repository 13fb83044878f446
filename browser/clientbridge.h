#pragma once

#include <QObject>
#include <QVariantList>

#include <functional>

// The object the page-side QCefClient reaches over the web channel. Everything it exposes can be called
// by any script of the top frame, so it offers nothing but the one call.
class ClientBridge : public QObject
{
    Q_OBJECT

public:
    using Handler =
        std::function<void(int frameId, const QString &frameUrl, const QString &method, const QVariantList &arguments)>;

    ClientBridge(Handler handler, QObject *parent);

public slots:
    void invokeMethod(int frameId, const QString &frameUrl, const QString &method, const QVariantList &arguments);

private:
    Handler m_handler;
};
