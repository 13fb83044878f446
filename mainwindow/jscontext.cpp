/*
 * Receives calls as a method name with a list of arguments and turns them into actions of the
 * program. Calls about tabs and windows go straight to the page navigation, while requests for the
 * menu, the account list, the user's data or another account set leave as signals for others to
 * answer. Some methods only write to the log.
 */
#include "jscontext.h"

#include "logging.h"
#include "pagenavigation.h"

// The navigation is borrowed, not owned: it must outlive this object.
JsContext::JsContext(PageNavigation *navigation, QObject *parent)
    : QObject(parent)
    , m_navigation(navigation)
{
}

void JsContext::invoke(const QString &method, const QVariantList &arguments)
{
    // A missing argument becomes an empty string, so closeTab with one argument passes its title
    // and an empty address.
    const auto arg = [&arguments](int i) { return i < arguments.size() ? arguments.at(i).toString() : QString(); };
    // Names are compared exactly, odd spellings included, and an unknown name is ignored. A new
    // method needs a branch here to be reachable by name.
    if (method == u"createNewTab")
        createNewTab(arg(0), arg(1));
    else if (method == u"showMenuMask")
        showMenuMask(arg(0));
    else if (method == u"openWindow")
        openWindow(arg(0));
    else if (method == u"loadTopAccounstInfo")
        loadTopAccounstInfo();
    else if (method == u"loadMenu")
        loadMenu();
    else if (method == u"receiveText")
        receiveText(arg(0));
    else if (method == u"init")
        init();
    else if (method == u"setSelectedAccount")
        setSelectedAccount(arg(0));
    else if (method == u"closeTab")
        closeTab(arg(0), arg(1));
    else if (method == u"loadTopUserInfo")
        loadTopUserInfo();
}

void JsContext::receiveText(const QString &text)
{
    qCDebug(lcBrowser).noquote() << "receiveText" << text;
}

void JsContext::setSelectedAccount(const QString &text)
{
    qCDebug(lcBrowser).noquote() << "setSelectedAccount" << text;
    // Text that is not a whole number comes out of toInt() as 0.
    emit accountSwitchRequested(text.toInt());
}

void JsContext::loadMenu()
{
    qCDebug(lcBrowser) << "loadMenu";
    emit menuRequested();
}

void JsContext::init()
{
    qCDebug(lcBrowser) << "init";
    emit initRequested();
}

void JsContext::showMenuMask(const QString &text)
{
    qCDebug(lcBrowser).noquote() << "showMenuMask: " << text;
}

void JsContext::closeTab(const QString &title, const QString &url)
{
    qCDebug(lcBrowser).noquote() << "closeTab :" << title;
    m_navigation->closeTab(title, url);
}

void JsContext::createNewTab(const QString &title, const QString &url)
{
    qCDebug(lcBrowser).noquote() << "createNewTab:" << title;
    VDMenuItem item;
    item.functionName = title;
    item.url = url;
    m_navigation->openTab(item);
}

void JsContext::loadTopAccounstInfo()
{
    qCDebug(lcBrowser) << "loadTopAccounstInfo";
    emit accountListRequested();
}

void JsContext::loadTopUserInfo()
{
    qCDebug(lcBrowser) << "loadTopUserInfo";
    emit userInfoRequested();
}

void JsContext::openWindow(const QString &url)
{
    m_navigation->openWindow(url);
}
