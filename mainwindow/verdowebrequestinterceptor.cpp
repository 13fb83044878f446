#include "verdowebrequestinterceptor.h"

#include "globaldata.h"
#include "logging.h"
#include "navigation.h"
#include "qcefreqeustinfo.h"

#include <QRegularExpression>

VerdoWebRequestInterceptor::VerdoWebRequestInterceptor(GlobalData *globalData, const SiteHosts &hosts)
    : globalData(globalData)
    , m_hosts(hosts)
{
}

bool VerdoWebRequestInterceptor::isDynamicPath(const QString &decodedPath)
{
    const QString path = decodedPath.toLower();
    return path.endsWith(QStringLiteral(".ashx")) || path.endsWith(QStringLiteral(".aspx"));
}

bool VerdoWebRequestInterceptor::qualifies(const QUrl &url, const QUrl &firstParty) const
{
    return isDynamicPath(url.path(QUrl::FullyDecoded)) && m_hosts.mayCarryToken(url) && m_hosts.isService(firstParty);
}

QUrl VerdoWebRequestInterceptor::rewritten(const QUrl &url, bool qualified, const QString &appAsid)
{
    // A path starting with "//" would be re-read as an address of another host: that rule is not applied.
    QUrl copy = url;
    const QString path = url.path(QUrl::FullyDecoded);
    if (qualified && path.toLower().endsWith(QStringLiteral(".ashx"))
        && !url.query().toLower().contains(QStringLiteral("appasid"))) {
        const QString item = QStringLiteral("appasid=") + appAsid;
        copy.setQuery(url.query().isEmpty() ? item : url.query() + u'&' + item);
    }
    static const QRegularExpression theme(QStringLiteral("(apptheme.css)|(acctheme.css)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (path.contains(theme)) {
        QString themed = path;
        themed.replace(theme, QStringLiteral("appthemeforclient.css"));
        copy.setPath(themed, QUrl::DecodedMode);
    }
    static const QRegularExpression error(QStringLiteral("error.htm|(error.htm)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (path.contains(error)) {
        QString errorPath = copy.path(QUrl::FullyDecoded);
        errorPath.replace(QStringLiteral("error.htm"), QStringLiteral("errorForClient.htm"));
        copy.setPath(errorPath, QUrl::DecodedMode);
    }
    return copy == url ? QUrl() : copy;
}

void VerdoWebRequestInterceptor::onBeforeRequest(QCefReqeustInfo *request)
{
    const QUrl url(request->GetUrl());
    qCDebug(lcBrowser).noquote() << "onBeforeRequest:" << url.path(QUrl::FullyDecoded);
    const bool qualified = qualifies(url, QUrl(request->GetFirstPartyUrl()));
    if (qualified) {
        request->AppendHeader(QStringLiteral("Authorization"),
                              QStringLiteral("Bearer %1").arg(globalData->m_userToken.m_accessToken));
    }
    // Rewrites go through a redirect, which would lose a request body: only body-less requests get them.
    if (request->GetMethod() != u"GET")
        return;
    const QUrl target = rewritten(url, qualified, Navigation::currentAppAsid(globalData->m_encryptASID));
    if (!target.isEmpty()) {
        qCDebug(lcBrowser).noquote() << "onChangeUrl:" << target.path(QUrl::FullyDecoded);
        request->Redirect(target.toString());
    }
}
