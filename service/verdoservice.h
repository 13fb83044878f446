#pragma once

#include "backoff.h"
#include "requestsender.h"
#include "sessionstate.h"
#include "tippicture.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;
struct ReplyValue;

// The signed-in session's requests: user details, account sets, menu, account-set switch and initialisation,
// the three tip pictures and the news check; it refreshes the token at half its lifetime. The session's state
// is the service's: replies fill it, a signal says what changed, and the window reads it through state().
// Each kind of request is one row of a table (verdoservice.cpp) that says how it is sent, how its reply is
// read and how a failure is tried again.
class VerdoService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VerdoService)
public:
    enum ServiceRequestKind {
        RequestUserInfo = 0,
        RequestAccountsetList = 1,
        RequestMenu = 2,
        RequestAccountSetSwitching = 3,
        RequestInitUserAccountSet = 4,
        RequestServiceQrImage = 5,
        RequestWeChatImage = 6,
        RequestAppQrImage = 7,
        ReqRefreshToken = 8,
        RequestNewsCheck = 9,
    };

    // The interval while the server has announced no lifetime at all.
    static constexpr int defaultRefreshIntervalMs = 60000;
    // This many refusals of the same refresh token end the session, whatever other failures come between.
    static constexpr int refusalsEndingSession = 3;
    static constexpr qint64 pictureSizeCap = 2 * 1024 * 1024;

    // Half the lifetime, never under the floor; a lifetime that is none (0 or less) keeps the last good
    // interval, or the default when there is none yet.
    static int nextRefreshInterval(int expiresIn, int lastGoodMs, int floorMs);

    // Starts from the given state (the token signing in brought) and waits between tries as
    // RetryPolicies::current() says at this moment. Requests go through the given network manager (the one
    // sign-in used, whose connections are open), or one of its own.
    explicit VerdoService(SessionState state, QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~VerdoService() override;

    const SessionState &state() const { return m_state; }

    void requestUserInfo();
    void requestAccountSetList();
    void requestMenu();
    void requestAccountSetSwitching(int setId);
    void requestInitUserAccountSet();
    void requestServiceQrImage();
    void requestWeChatImage();
    void requestAppQrImage();
    void requestNewsCheck();
    void startRefreshTimer();
    // The server refused the bearer: one refresh starts at once (it joins one in flight or due), and
    // tokenRefreshed() tells when the new token is there. Without a refresh token the session ends.
    void refreshAfterRefusal();
    // The session's first steps, in this order: the news check, the refresh timer, then the account sets,
    // the user's details and the three pictures.
    void start();

    // Tests may shorten the time-out.
    void setTransferTimeout(int milliseconds) { pendingReplies.setTransferTimeout(milliseconds); }

    // Sends at once every session request that waits for its next try.
    void retryNow();
    // Says connectingChanged(true) again while requests wait for another try: for a receiver connected after
    // start(), which missed it.
    void announceConnecting();

    int refreshInterval() const { return refreshIntervalMs; }
    // The body of the last successful news check, kept for the news window.
    QByteArray newsCheckReply() const { return m_newsCheckReply; }

signals:
    // A refresh brought a new access token.
    void tokenRefreshed();
    // state() holds what the reply brought (which may be the data it held before).
    void userInfoChanged();
    void accountSetsChanged();
    void menuChanged();
    // The switch went through: the account set is the server's new one (or none, on a refusal).
    void accountSwitched();
    // A switch of the account set failed; the server's current set is unchanged.
    void accountSwitchFailed();
    void tipPictureArrived(TipPicture which, const QByteArray &picture);
    // The news check says the service has news to show.
    void newsAvailable();
    // Requests the session cannot do without are failing and being retried (true), or all went through again.
    void connectingChanged(bool connecting);
    // The server no longer accepts the session: the user has to sign in again.
    void sessionEnded();

public slots:
    void RequestFinished(QNetworkReply *reply);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    enum class Method { Get, Post };
    // What a request carries besides its address and fields.
    enum class Carries {
        Nothing,      // no headers, no token: the pictures and the news check
        AccessToken,  // the service's headers and the bearer; a refused bearer is refreshed and the request sent again
        RefreshToken, // the same, and the refresh token in its form: never sent in the clear
    };
    // How a failed request is tried again, after the delays of the named RetryPolicies member.
    enum class Retry {
        None,
        SessionData,  // until it goes through; the window shows the connecting notice meanwhile
        Picture,      // a reply that is no picture, a few times; a failed server after a while
        AfterAWhile,  // a failure, at a growing distance of minutes
        TokenRefresh, // by the refresh timer, until the session ends
    };
    struct Request;
    static const Request requests[];
    static const Request &rowOf(ServiceRequestKind kind);

    // False when nothing was sent.
    bool send(ServiceRequestKind kind);
    bool sendsAgainWithNewToken(const Request &row, const ReplyValue &reply);
    void succeeded(const Request &row);
    void retryAfterFailure(const Request &row, const ReplyValue &reply);
    void refreshFailed(const ReplyValue &reply);
    void sendRefresh();
    void armTokenEnd();
    void tokenEnded();
    void endSession(const char *why);
    void updateConnecting();
    // The network came back: whatever waits for its next try goes now.
    void tryWaitingRequestsNow();
    // The readers of the table: false when the reply is of no use, which counts as a failure.
    bool readUserInfo(const ReplyValue &reply);
    bool readAccountSets(const ReplyValue &reply);
    bool readMenu(const ReplyValue &reply);
    bool readAccountSwitch(const ReplyValue &reply);
    bool readAccountSetInit(const ReplyValue &reply);
    template <TipPicture slot> bool readPicture(const ReplyValue &reply);
    bool readToken(const ReplyValue &reply);
    bool readNews(const ReplyValue &reply);
    static int halfLifetimeMs(int expiresIn);

    const RetryPolicies m_policies;
    PendingRequests<ServiceRequestKind> pendingReplies;
    SessionState m_state;
    int refreshTimerId = 0;
    int refreshIntervalMs = 0;
    bool menuBusy = false;
    int m_goodRefreshIntervalMs = 0;
    int m_refusedRefreshes = 0;
    QString m_refusedRefreshToken;
    bool m_refreshInFlight = false;
    // The refresh timer runs for the next try of a failed refresh, not for the token's schedule.
    bool m_refreshRetrying = false;
    // The access token ran out while refreshing failed: the window shows the connecting notice.
    bool m_tokenExpired = false;
    bool m_connecting = false;
    QTimer m_tokenEndTimer;
    // Kinds the server refused the bearer for since their last success, and those waiting for the next token.
    QSet<ServiceRequestKind> m_refusedKinds;
    QSet<ServiceRequestKind> m_waitingForToken;
    Backoff m_refreshRetry;
    // The next try of a failed session request or picture; an exhausted one stays until a success.
    struct PendingRetry
    {
        Backoff backoff;
        QTimer *timer;
    };
    QHash<ServiceRequestKind, PendingRetry> m_retries;
    int m_switchingSetId = 0;
    QByteArray m_newsCheckReply;
};
