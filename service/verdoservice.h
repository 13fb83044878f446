#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

class GlobalData;
class QNetworkAccessManager;
class QNetworkReply;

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

    // A failed refresh is tried again after this long.
    static constexpr int refreshRetryIntervalMs = 5000;
    // A request that gets no answer within this long fails like a network error, so that a refresh a server
    // swallowed is tried again instead of ending token refreshing for the run.
    static constexpr int transferTimeoutMs = 30000;
    // A picture reply too short to be one is asked for again after a growing delay, a few times at most.
    static constexpr int maxPictureRetries = 4;
    static constexpr int firstPictureRetryDelayMs = 500;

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
    // The session's first steps, in this order: the news check, the refresh timer, then the account sets,
    // the user's details and the three pictures.
    void start();

    int refreshInterval() const { return refreshIntervalMs; }
    // The body of the last successful news check, kept for the news window.
    QByteArray newsCheckReply() const { return m_newsCheckReply; }

public slots:
    void RequestFinished(QNetworkReply *reply);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void sendRequest(ServiceRequestKind kind, QMap<QString, QString> parameters);
    void requestPicture(ServiceRequestKind kind);
    void handlePicture(ServiceRequestKind kind, const QByteArray &body);
    void handleSuccess(ServiceRequestKind kind, const QByteArray &body);
    void handleFailure(bool known, ServiceRequestKind kind);
    void onRefreshTokenReply(const QByteArray &body);
    void parseUserInfo(const QByteArray &body);
    void parseAccountSetList(const QByteArray &body);
    void parseMenu(const QByteArray &body);
    void doAccountSwitch(const QByteArray &body);
    void parseInitUserAccountSet(const QByteArray &body);
    static int halfLifetimeMs(int expiresIn);

    QNetworkAccessManager *manager;
    GlobalData *globalData;
    QHash<QNetworkReply *, ServiceRequestKind> pendingReplies;
    int refreshTimerId = 0;
    int refreshIntervalMs = 0;
    bool menuBusy = false;
    QHash<ServiceRequestKind, int> m_pictureRetries;
    QByteArray m_newsCheckReply;
};
