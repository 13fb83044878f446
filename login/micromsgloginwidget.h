#pragma once

#include "backoff.h"
#include "requestsender.h"

#include <QDeadlineTimer>
#include <QWidget>

class GlobalData;
class QNetworkReply;
struct ReplyValue;
class StartUpWindow;

namespace Ui {
class MicroMsgLoginWidget;
}

// The login dialog's default page: a QR code to scan with the messaging app. It fetches a login scene and
// its picture, polls whether the scene was confirmed, and exchanges the code it gets for the token.
class MicroMsgLoginWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MicroMsgLoginWidget)
public:
    explicit MicroMsgLoginWidget(StartUpWindow *parent);
    ~MicroMsgLoginWidget() override;

    // A code nobody confirmed for this long is replaced by the refresh panel, on this computer's clock: the
    // service's own answer while it waits ("false" or "timeout") never says that the code is gone.
    static constexpr int codeLifetimeMs = 5 * 60 * 1000;
    // This many scan checks in a row that fail say so over the code; polling goes on.
    static constexpr int scanFailuresShown = 2;

    // The scan check runs every 3 s, requests give up after 30 s without an answer and a code lives 5
    // minutes; tests may shorten all three. A short QR picture is fetched again as RetryPolicies::picture says
    // when the page is built.
    void setPollInterval(int milliseconds) { m_pollIntervalMs = milliseconds; }
    void setCodeLifetime(int milliseconds) { m_codeLifetimeMs = milliseconds; }
    void setTransferTimeout(int milliseconds) { m_pendingRequests.setTransferTimeout(milliseconds); }

signals:
    void AuthCodeSign();
    void GetWxQrCodeImage();
    void login_success();

private slots:
    void RequestFinished(QNetworkReply *reply);
    // The panel over a lost code: a new scene and its picture.
    void on_btnRefreshQr_clicked();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    enum RequestKind { QrToken = 0, QrImage = 1, ScanCheck = 2, TokenExchange = 3 };

    // Reached through the page's own signals and its timer (plain methods, out of reach of connection by name).
    void on_AuthCodeSign();
    void on_GetWxQrCodeImage();
    void on_CheckScaned();
    void requestQrToken();
    void get(const QString &address, RequestKind kind);
    void restartPollTimer();
    void stopPollTimer();
    void showQrImage(const QByteArray &picture);
    // Covers the code with a panel that offers a new one; polling stops while it shows.
    void showRefreshPanel(const QString &text);
    // A notice over the code that leaves it in place.
    void showNotice(const QString &text);
    void scanCheckFailed(const ReplyValue &result);
    bool isStale(RequestKind kind, const QNetworkReply *reply) const;
    void readScanState(const QString &state);
    void finishExchange(const ReplyValue &result);

    Ui::MicroMsgLoginWidget *ui;
    GlobalData *m_pGlobalData;
    PendingRequests<RequestKind> m_pendingRequests;
    int m_pollTimerId = 0;
    int m_pollIntervalMs = 3000;
    int m_codeLifetimeMs = codeLifetimeMs;
    QDeadlineTimer m_codeEnd;
    int m_scanFailures = 0;
    Backoff m_qrImageRetry = RetryPolicies::current().picture;
    QString m_qrTokenUrl;
    QString m_sceneId;
    QString m_authCode;
};
