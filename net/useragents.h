#pragma once

#include <QString>

// How the client names itself to the service: the service tells its clients apart by these.
namespace UserAgents {

// The login dialog's requests.
inline constexpr char signIn[] = "verdoClient";
// The signed-in session's own requests.
inline constexpr char service[] = "verdoClient/verdoQT";
// The browser view, with the program's version.
inline QString view(const QString &version)
{
    return QStringLiteral("VerdoClient(Acc)/%1").arg(version);
}

} // namespace UserAgents
