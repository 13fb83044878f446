#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// The one place that turns text which may hold a secret into text fit for a log line.
namespace SecretMask {

inline constexpr char mask[] = "******";

// Values of the named members of a JSON text ("access_token", "refresh_token", "AuthCode" by default).
QString jsonBody(const QString &json, const QStringList &keys = {"access_token", "refresh_token", "AuthCode"});

// Values of the named fields of a form body or query ("a=1&b=2").
QString formBody(const QString &body, const QStringList &keys = {"password", "client_secret", "ClientSecret", "code",
                                                                 "refresh_token", "VerifyCode"});

// The value of an access_token query parameter anywhere in an address ("***").
QString url(const QString &address);

// The address without user info, query and fragment, where a token, a code or a login scene may travel.
QString address(const QUrl &url);

} // namespace SecretMask
