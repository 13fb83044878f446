#pragma once

#include "foreignsite.h"
#include "receivedrequest.h"
#include "sandboxtypes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QHttpServerRequest;
class HttpExchange;

// Plays all of the service's servers and the maker's web site on one loopback port, with a
// test API to read what arrived and to make it misbehave. Replies are asynchronous, so a client
// in the same event loop can use it.
class SandboxServer : public QObject
{
    Q_OBJECT

public:
    explicit SandboxServer(const SandboxOptions &options = {}, QObject *parent = nullptr);
    ~SandboxServer() override;

    // Listens on 127.0.0.1; port 0 takes any free port. The foreign site takes any free port on 127.0.0.2.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // The service's address, http(s)://127.0.0.1:PORT
    QUrl baseUrl() const;
    // The maker's web site, the same port under the host name localhost.
    QUrl makerSiteUrl() const;
    // Writes Account.json, Acc.json and Site.json pointing at this sandbox.
    bool writeEndpoints(const QString &dir) const;

    ForeignSite &foreignSite() const;
    // A top-level menu entry that opens in the desktop's browser (isBlank), after the others.
    void addBlankMenuEntry(const QString &name, const QString &url);

    // Requests in arrival order, without those to the test API (/_sandbox/).
    QList<ReceivedRequest> requests() const;
    // Requests whose path equals the given one (decoded or percent-encoded), letter case ignored.
    QList<ReceivedRequest> requestsTo(const QString &path) const;
    void clearRequests();

    // The fault applies to the next request(s) to the path (decoded or percent-encoded, letter
    // case ignored).
    void queueFault(const QString &path, const Fault &fault);
    // Faults still queued are dropped; the service answers normally again.
    void clearFaults();
    void setTokenLifetime(std::optional<int> seconds);
    void setReplyDelay(int ms);
    void setMenuSize(int entries);
    void setNewsAvailable(bool available);
    // Refuses every access token issued so far (401, "invalid_token"); refresh tokens stay good.
    void revokeAccessTokens();
    // The scene's next scan check answers a new authorization code for the user.
    bool confirmScene(const QString &sceneId, const QString &mobile);
    bool unbindScene(const QString &sceneId);
    bool expireScene(const QString &sceneId);
    // What a scan check of a scene nobody confirmed yet answers: "false" (the default) or "timeout", both of
    // which the service sends while a code waits.
    void setSceneWaitingAnswer(const QString &answer);
    QString lastSmsCode() const;
    // Connections the clients opened so far (over TLS: handshakes done), whether or not a request came on them.
    int connectionsAccepted() const;
    // Changes a known user's password; false for an unknown mobile.
    bool setPassword(const QString &mobile, const QString &password);
    // Tokens for a known user without a sign-in request (for browser tests).
    std::optional<TokenPair> issueTokens(const QString &mobile);
    QStringList beacons() const;
    // Back to the start-up settings and data; the port stays.
    void reset();

signals:
    void requestReceived(const ReceivedRequest &request);
    void beaconReceived(const QString &name);

private:
    void handle(const QHttpServerRequest &request, HttpExchange *exchange);

    struct Private;
    std::unique_ptr<Private> d;
};
