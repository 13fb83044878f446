#pragma once

#include "backoff.h"
#include "requestsender.h"
#include "usertoken.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

class GlobalData;
class QImage;
class QNetworkAccessManager;
class QNetworkReply;
struct ReplyValue;

// Signing in, three ways: the password grant; an SMS code, the sign-in with it and the exchange of the code it
// brings; a QR code to scan with the messaging app (its scene, its picture, the scan check that polls until the
// code is confirmed, and the exchange of that code). Every way ends in the session's token, handed over by
// signedIn(). No widgets: the login dialog's pages show what its signals say. Each kind of request is one row of a
// table (signinservice.cpp) that says how it is sent and how its reply is read.
class SignInService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInService)
public:
    enum class Step {
        PasswordGrant,
        SmsCode,
        SmsSignIn,
        SmsCodeExchange,
        QrScene,
        QrPicture,
        ScanCheck,
        QrCodeExchange
    };
    Q_ENUM(Step)
    // What the service says of the shown QR code.
    enum class ScanState { Waiting, Unbound, Confirmed };
    Q_ENUM(ScanState)

    // A code nobody confirmed for this long is over, on this computer's clock: the service's own answer while
    // it waits ("false" or "timeout") never says that the code is gone.
    static constexpr int codeLifetimeMs = 5 * 60 * 1000;
    // This many scan checks in a row that fail are reported; polling goes on.
    static constexpr int scanFailuresShown = 2;

    // A short QR picture is fetched again as RetryPolicies::current().picture says when the service is built.
    // Requests go through the given network manager (the signed-in session's too), or one of its own.
    explicit SignInService(GlobalData &data, QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~SignInService() override;

    // On success the user name and the password are kept as sent, the password remembered when asked, and
    // the settings saved.
    void signInWithPassword(const QString &userName, const QString &password, bool remember);
    void sendSmsCode(const QString &mobile);
    // Needs the stamps of a code sent before.
    void signInWithSmsCode(const QString &mobile, const QString &code);
    // A fresh QR code: a new scene and its picture; whatever concerned the code before is forgotten.
    void startQrSignIn();
    // Opens the connections that signing in and the session's first requests will use, so that no handshake
    // sits on their way once the user signs in: one to the token endpoint's host and a few to the session's.
    void warmUp();

    // Requests give up after 30 s without an answer, the scan check runs every 3 s and a code lives 5 minutes;
    // tests may shorten all three.
    void setTransferTimeout(int milliseconds) { m_requests.setTransferTimeout(milliseconds); }
    void setPollInterval(int milliseconds) { m_pollIntervalMs = milliseconds; }
    void setCodeLifetime(int milliseconds) { m_codeLifetimeMs = milliseconds; }

signals:
    // Signed in: the token the session starts with.
    void signedIn(const UserToken &token);
    // The step failed, and why in words for the user; empty when there is nothing more to say than that it
    // failed (a QR code that is gone). A failed QR step other than the scan check leaves no code to scan.
    void failed(SignInService::Step step, const QString &text);
    // The service confirmed that a code is on its way; a new one may be asked for once the countdown ends.
    void smsCodeSent();
    void qrPicture(const QImage &picture);
    void scanState(SignInService::ScanState state);
    // Nobody confirmed the code in its lifetime; polling has stopped.
    void qrCodeExpired();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    enum class Method { Get, Post };
    struct Request;
    static const Request requests[];
    static const Request &rowOf(Step step);

    void send(Step step);
    void replyFinished(QNetworkReply *reply);
    void fail(Step step, const QString &text);
    bool isStale(Step step, const QNetworkReply *reply) const;
    void exchangeSmsCode(const QString &authCode);
    // True when the reply signed the user in.
    bool finishSignIn(Step step, const ReplyValue &reply, const QString &refused);
    void restartPolling();
    void stopPolling();
    // The readers of the table.
    void readPasswordGrant(const ReplyValue &reply);
    void readSmsCode(const ReplyValue &reply);
    void readSmsSignIn(const ReplyValue &reply);
    void readSmsCodeExchange(const ReplyValue &reply);
    void readQrScene(const ReplyValue &reply);
    void readQrPicture(const ReplyValue &reply);
    void readScanCheck(const ReplyValue &reply);
    void readQrCodeExchange(const ReplyValue &reply);

    GlobalData &m_data;
    PendingRequests<Step> m_requests;
    // What the requests in flight were sent with.
    QString m_userName;
    QString m_password;
    bool m_remember = false;
    QString m_mobile;
    QString m_smsCode;
    QString m_stamp;
    QString m_timeStamp;
    QString m_authCode;
    QString m_sceneId;
    // A QR code is on show and may be scanned.
    bool m_codeLive = false;
    bool m_signedIn = false;
    QDeadlineTimer m_codeEnd;
    int m_scanFailures = 0;
    int m_pollTimerId = 0;
    int m_pollIntervalMs = 3000;
    int m_codeLifetimeMs = codeLifetimeMs;
    Backoff m_pictureRetry;
};
