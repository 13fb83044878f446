#pragma once

#include <QObject>
#include <QVariantList>

#include <functional>

// The object the page-side QCefClient reaches over the web channel. Everything it exposes can be called
// by any script of the top frame, so it offers nothing but the page's calls and the one report of the
// client script.
class ClientBridge : public QObject
{
    Q_OBJECT

public:
    using Handler =
        std::function<void(int frameId, const QString &frameUrl, const QString &method, const QVariantList &arguments)>;
    using RefusalHandler = std::function<void(const QString &frameUrl, const QString &address)>;

    ClientBridge(Handler handler, RefusalHandler refusals, QObject *parent);

public slots:
    void invokeMethod(int frameId, const QString &frameUrl, const QString &method, const QVariantList &arguments);
    // A data call of the page to its own origin at address was refused for its bearer token (401).
    void callRefused(const QString &frameUrl, const QString &address);

private:
    Handler m_handler;
    RefusalHandler m_refusals;
};
