#pragma once

#include <QString>

// Resolves an endpoint key ("Account.signInUrl": table, dot, entry) to an address from the endpoint tables.
// The tables are the compiled ":/Resource/http/Pro/<table>.json", or "<folder>/<table>.json" when the
// environment variable VERDO_ENDPOINTS_DIR names a folder (how the demo and the tests reach a local service).
// Returns the empty string when the key cannot be resolved.
QString getEndpointUrl(const QString &key);
