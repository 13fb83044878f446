#pragma once

#include <QSslCertificate>
#include <QSslKey>

#include <optional>

// A self-signed certificate for 127.0.0.1 and localhost, made at start with the openssl command;
// clients that check certificates must refuse it.
struct TlsIdentity
{
    QSslCertificate certificate;
    QSslKey key;

    static std::optional<TlsIdentity> create();
};
