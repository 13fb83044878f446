#pragma once

#include <QByteArray>
#include <QMultiMap>

// Whether response headers refuse the bearer token a request carried: "WWW-Authenticate: Bearer ...
// error="invalid_token"" (RFC 6750: expired, revoked or malformed; a refresh may help). An
// insufficient_scope or another scheme's challenge is no such refusal. Qt WebEngine reports the response
// headers of the top frame's loads from 6.6 on.
bool refusesBearer(const QMultiMap<QByteArray, QByteArray> &responseHeaders);
