#pragma once

#include "privatehome.h"
#include "sandboxserver.h"

#include <QTemporaryDir>

// Starts a sandbox service on a free port, writes its endpoint tables and points the client's endpoint lookup
// at them; gives the test a private home (documents, per-user config) and a data folder for the settings file.
class ClientFixture
{
public:
    explicit ClientFixture(const SandboxOptions &options = {});
    ~ClientFixture();

    bool isReady() const { return m_ready; }
    QString dataDir() const;
    void writeSettings(const QByteArray &json) const;
    QByteArray readSettings() const;
    // Points one endpoint key ("Account.signInUrl") elsewhere, as an edited endpoint table would.
    void setEndpoint(const QString &key, const QString &address) const;

    SandboxServer server;

private:
    PrivateHome m_home;
    QTemporaryDir m_endpoints;
    bool m_ready = false;
};
