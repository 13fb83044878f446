#pragma once

#include <QString>

// Addresses of the maker's web site that the login dialog opens in the desktop's browser.
namespace SiteAddresses {

// The maker's web site (scheme and host, no trailing slash), from the "Site" endpoint table.
QString makerSite();
// Host and query from the "register" and "querystring" groups of the INI file, else the maker's site with
// "?ac=reg&rfrom=1040".
QString registerAddress(const QString &iniPath, const QString &makerSite);
QString forgotPasswordAddress(const QString &makerSite);

} // namespace SiteAddresses
