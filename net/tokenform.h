#pragma once

#include "formrequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The form of an OAuth token request (RFC 6749 4.1.3, 4.3.2, 6): the grant type, the grant's own fields, the
// client's identity (its secret where the request carries one) and, for a code, the redirect address.
struct TokenForm
{
    QString grantType;
    QList<std::pair<QString, QString>> grant;
    bool withClientSecret = true;
    std::optional<QString> redirectUri;

    // Every field, ordered by name as the service's other forms are.
    FormFields fields() const;
    QByteArray sorted() const { return encodeForm(fields()); }
    // grant_type, the grant's fields, client_id, client_secret, redirect_uri: the QR code's exchange keeps
    // this order of its own.
    QByteArray listed() const;
};
