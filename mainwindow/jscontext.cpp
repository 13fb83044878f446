#include "jscontext.h"

#include "globaldata.h"
#include "logging.h"
#include "mainwindow.h"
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

void JsContext::openWindow(const QString &url)
{
    qCDebug(lcBrowser).noquote() << "*** " << SecretMask::url(url);
    MainWindow *main = window();
    GlobalData *data = main->globalData();

    // Pages of the web application's own menu open as tabs inside the client.
    if (const MenuNode *page = SiteRules::findMenuPage(data->m_menuRoot, url, main->mainDomainUrl())) {
        static const QRegularExpression appasid(QStringLiteral("appasid=.*?(&|#|$)"),
                                                QRegularExpression::CaseInsensitiveOption);
        VDMenuItem item;
        item.functionName = page->functionName;
        item.url = QString(url).remove(appasid);
        main->CreateNewTab(item);
        return;
    }
    // The token goes only to the service's and the maker's own sites, the account-set id only to the service.
    const QString address = SiteRules::openWindowAddress(main->siteHosts(), url, data->m_userToken.m_accessToken,
                                                         SiteRules::currentAppAsid(data->m_encryptASID));
    qCDebug(lcBrowser).noquote() << "openWindow url: " << SecretMask::url(address);
    main->openInSystemBrowser(address);
}
