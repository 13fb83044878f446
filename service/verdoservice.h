#pragma once

#include "backoff.h"
#include "requestsender.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class GlobalData;
class QNetworkReply;
class SessionView;
struct ReplyValue;

// The signed-in session's requests: user details, account sets, menu, account-set switch and initialisation,
// the three tip pictures and the news check; it refreshes the token at half its lifetime. Replies fill
// GlobalData and tell the main window (GlobalData::m_pMainWindow).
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

    // A failed refresh is tried again after 5 s, for as long as it keeps failing. A refresh the server never
    // answers fails by the requests' transfer time-out, so it is tried again too instead of ending refreshing.
    static constexpr Backoff refreshRetryPolicy{5000, 1, 5000, Backoff::unlimited};
    // A picture reply too short to be one is asked for again after a growing delay, a few times at most.
    static constexpr Backoff pictureRetryPolicy{500, 2, 4000, 4};
    // What the window cannot do without (user details, account sets, menu, account-set switch) is asked for
    // again until it comes, at a growing distance.
    static constexpr Backoff sessionRetryPolicy{1000, 2, 30000, Backoff::unlimited};
    // Refreshing follows the token's lifetime however short it is; the floor only keeps a lifetime of a second
    // or less from turning into a tight loop.
    static constexpr int minimumRefreshIntervalMs = 1000;
    // The interval while the server has announced no lifetime at all.
    static constexpr int defaultRefreshIntervalMs = 60000;
    // This many refusals of the same refresh token end the session, whatever other failures come between.
    static constexpr int refusalsEndingSession = 3;
    static constexpr qint64 pictureSizeCap = 2 * 1024 * 1024;

    // Half the lifetime, never under the floor; a lifetime that is none (0 or less) keeps the last good
    // interval, or the default when there is none yet.
    static int nextRefreshInterval(int expiresIn, int lastGoodMs, int floorMs);

    explicit VerdoService(GlobalData *globalData, QObject *parent = nullptr);
    ~VerdoService() override;

    void requestUserInfo();
    void requestAccountSetList();
    void requestMenu();
    void requestAccountSetSwitching(int asid);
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

    // Tests may shorten the time-out and the retries.
    void setTransferTimeout(int milliseconds) { pendingReplies.setTransferTimeout(milliseconds); }
    void setRefreshRetry(const Backoff &policy) { m_refreshRetry = policy; }
    void setPictureRetry(const Backoff &policy) { m_pictureRetry = policy; }
    void setSessionRetry(const Backoff &policy) { m_sessionRetry = policy; }
    void setMinimumRefreshInterval(int milliseconds);

    // Sends at once every request that waits for its next try.
    void retryNow();
    // The main window now exists: it is told what it missed, that requests wait for another try.
    void viewAttached();

    int refreshInterval() const { return refreshIntervalMs; }
    // The body of the last successful news check, kept for the news window.
    QByteArray newsCheckReply() const { return m_newsCheckReply; }

signals:
    // A refresh brought a new access token.
    void tokenRefreshed();

public slots:
    void RequestFinished(QNetworkReply *reply);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // False when nothing was sent.
    bool sendRequest(ServiceRequestKind kind, QMap<QString, QString> parameters);
    void requestPicture(ServiceRequestKind kind);
    void handlePicture(ServiceRequestKind kind, const QByteArray &body);
    void handleSuccess(ServiceRequestKind kind, const ReplyValue &reply);
    void handleFailure(std::optional<ServiceRequestKind> kind, const ReplyValue &reply);
    void onRefreshTokenReply(const ReplyValue &reply);
    void refreshFailed(const ReplyValue &reply);
    void sendRefresh();
    void armTokenEnd();
    void tokenEnded();
    void endSession(const char *why);
    // Sends the request once more with the next token, when the server refused the bearer for the first time.
    bool retriesAfterRefusal(ServiceRequestKind kind, const ReplyValue &reply);
    void settle(ServiceRequestKind kind, bool succeeded);
    void updateConnecting();
    void resend(ServiceRequestKind kind);
    SessionView *view() const;
    bool parseUserInfo(const QByteArray &body);
    bool parseAccountSetList(const QByteArray &body);
    bool parseMenu(const QByteArray &body);
    bool doAccountSwitch(const QByteArray &body);
    void parseInitUserAccountSet(const QByteArray &body);
    static int halfLifetimeMs(int expiresIn);

    PendingRequests<ServiceRequestKind> pendingReplies;
    GlobalData *globalData;
    int refreshTimerId = 0;
    int refreshIntervalMs = 0;
    bool menuBusy = false;
    int m_minRefreshIntervalMs = minimumRefreshIntervalMs;
    int m_goodRefreshIntervalMs = 0;
    int m_refusedRefreshes = 0;
    QString m_refusedRefreshToken;
    bool m_refreshInFlight = false;
    // The access token ran out while refreshing failed: the window shows the connecting notice.
    bool m_tokenExpired = false;
    bool m_connectingShown = false;
    QTimer m_tokenEndTimer;
    // Kinds the server refused the bearer for since their last success, and those waiting for the next token.
    QSet<ServiceRequestKind> m_refusedKinds;
    QSet<ServiceRequestKind> m_waitingForToken;
    Backoff m_refreshRetry = refreshRetryPolicy;
    Backoff m_pictureRetry = pictureRetryPolicy;
    Backoff m_sessionRetry = sessionRetryPolicy;
    QHash<ServiceRequestKind, Backoff> m_pictureRetries;
    struct PendingRetry
    {
        Backoff backoff;
        QTimer *timer;
    };
    QHash<ServiceRequestKind, PendingRetry> m_sessionRetries;
    int m_lastSwitchAsid = 0;
    QByteArray m_newsCheckReply;
};
