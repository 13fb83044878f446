#include "jscontext.h"

#include "globaldata.h"
#include "logging.h"
#include "mainwindow.h"
#include "navigation.h"
#include "secretmask.h"
#include "verdoservice.h"

#include <QRegularExpression>

JsContext::JsContext(MainWindow *window)
    : QObject(window)
{
}

MainWindow *JsContext::window() const
{
    return static_cast<MainWindow *>(parent());
}

void JsContext::receiveText(const QString &text)
{
    qCDebug(lcBrowser).noquote() << "receiveText" << text;
}

void JsContext::setSelectedAccount(const QString &text)
{
    window()->m_pService->requestAccountSetSwitching(text.toInt());
    qCDebug(lcBrowser).noquote() << "setSelectedAccount" << text;
}

void JsContext::loadMenu()
{
    window()->m_pService->requestMenu();
    qCDebug(lcBrowser) << "loadMenu";
}

void JsContext::init()
{
    VerdoService *service = window()->m_pService;
    service->requestInitUserAccountSet();
    service->requestInitUserAccountSet();
    service->requestAccountSetList();
    window()->loadDefaultPage();
    service->requestMenu();
    qCDebug(lcBrowser) << "init";
}

void JsContext::showMenuMask(const QString &text)
{
    qCDebug(lcBrowser).noquote() << "showMenuMask: " << text;
}

void JsContext::closeTab(const QString &title, const QString &url)
{
    window()->closeTabByUrl(title, url);
    qCDebug(lcBrowser).noquote() << "closeTab :" << title;
}

void JsContext::createNewTab(const QString &title, const QString &url)
{
    qCDebug(lcBrowser).noquote() << "createNewTabStart:" << title;
    VDMenuItem item;
    item.functionName = title;
    item.url = url;
    window()->CreateNewTab(item);
    qCDebug(lcBrowser).noquote() << "createNewTab :" << title << "  url:" << url;
}

void JsContext::loadTopAccounstInfo()
{
    window()->m_pService->requestAccountSetList();
    qCDebug(lcBrowser) << "loadTopAccounstInfo :";
}

void JsContext::loadTopUserInfo()
{
    window()->m_pService->requestUserInfo();
    qCDebug(lcBrowser) << "loadTopUserInfo :";
}

static const MenuNode *findInTree(const MenuNode &node, const QString &relative)
{
    const QString url = node.url.toLower();
    if (!url.isEmpty() && relative.startsWith(url))
        return &node;
    for (const MenuNode &child : node.children) {
        if (const MenuNode *found = findInTree(child, relative))
            return found;
    }
    return nullptr;
}

const MenuNode *JsContext::findMenuPage(const MenuNode &root, const QString &address, const QString &mainDomainUrl)
{
    const QString lower = address.toLower();
    const QString domain = mainDomainUrl.toLower();
    if (domain.isEmpty() || !lower.startsWith(domain))
        return nullptr;
    QString relative = lower;
    relative.remove(domain);
    return findInTree(root, relative);
}

QString JsContext::openWindowAddress(const QString &url, const QString &accessToken, const QString &appAsid,
                                     bool mayCarryToken)
{
    if (!url.contains(u'?'))
        return url;
    QString s = url;
    if (url.endsWith(u'#'))
        s.chop(1);
    // The token goes only to the service's and the maker's own sites.
    if (mayCarryToken && !s.contains(QStringLiteral("access_token")))
        s += QStringLiteral("&access_token=") + accessToken;
    const qsizetype found = s.indexOf(QStringLiteral("appasid"));
    if (found >= 0) {
        const qsizetype p = found + qsizetype(qstrlen("appasid"));
        const QString rest = s.mid(p);
        qCDebug(lcBrowser).noquote() << "openWindow url end: " << SecretMask::url(rest);
        if (rest.startsWith(QStringLiteral("=&"))) {
            const QString s1 = s.left(p) + u'=' + appAsid;
            qCDebug(lcBrowser).noquote() << "openWindow url s1: " << SecretMask::url(s1);
            s = s1 + rest.mid(1);
            qCDebug(lcBrowser).noquote() << "openWindow url s1: " << SecretMask::url(s);
        }
    }
    return s;
}

void JsContext::openWindow(const QString &url)
{
    qCDebug(lcBrowser).noquote() << "*** " << SecretMask::url(url);
    MainWindow *main = window();
    GlobalData *data = main->globalData();

    // Pages of the web application's own menu open as tabs inside the client.
    if (const MenuNode *page = findMenuPage(data->m_menuRoot, url, main->mainDomainUrl())) {
        static const QRegularExpression appasid(QStringLiteral("appasid=.*?(&|#|$)"),
                                                QRegularExpression::CaseInsensitiveOption);
        VDMenuItem item;
        item.functionName = page->functionName;
        item.url = QString(url).remove(appasid);
        main->CreateNewTab(item);
        return;
    }
    const QUrl parsed(url, QUrl::TolerantMode);
    const bool trusted = m_hosts.isService(parsed) || m_hosts.isMakerOrAcademy(parsed);
    const QString address = openWindowAddress(url, data->m_userToken.m_accessToken,
                                              Navigation::currentAppAsid(data->m_encryptASID), trusted);
    qCDebug(lcBrowser).noquote() << "openWindow url: " << SecretMask::url(address);
    main->openInSystemBrowser(address);
}
