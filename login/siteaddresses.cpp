/*
 * Builds the web addresses for registering and for a forgotten password, with the site taken from
 * the endpoint table and the registration link open to change through an INI file.
 */
#include "siteaddresses.h"

#include "endpoints.h"

#include <QSettings>

namespace SiteAddresses {

QString makerSite()
{
    return getEndpointUrl(QStringLiteral("Site.makerSiteUrl"));
}

// QSettings reads "a,b" as a list; the link uses the text as written.
static QString asWritten(const QVariant &value)
{
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
}

QString registerAddress(const QString &iniPath, const QString &makerSite)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    QString host = asWritten(ini.value(QStringLiteral("register/host")));
    QString query = QStringLiteral("?");
    ini.beginGroup(QStringLiteral("querystring"));
    QStringList keys = ini.childKeys();
    keys.sort();
    // Each pair ends in '&', the last one too: keys a=1 and b=2 give "?a=1&b=2&".
    for (const QString &key : keys)
        query += key + u'=' + asWritten(ini.value(key)) + u'&';
    ini.endGroup();
    // Host and query fall back separately, so an INI host without any querystring keys still gets
    // the default query.
    if (host.isEmpty())
        host = makerSite;
    if (query == u"?")
        query += QStringLiteral("ac=reg&rfrom=1040");
    return host + query;
}

QString forgotPasswordAddress(const QString &makerSite)
{
    return makerSite + QStringLiteral("/?rp=fpd");
}

} // namespace SiteAddresses
