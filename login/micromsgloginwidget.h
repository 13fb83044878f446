#pragma once

#include <QHash>
#include <QWidget>

class GlobalData;
class QNetworkAccessManager;
class QNetworkReply;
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

    // The scan check runs every 3 s; tests may shorten it.
    void setPollInterval(int milliseconds) { m_pollIntervalMs = milliseconds; }

    // A picture reply too short to be one is fetched again after a growing delay, a few times at most.
    static constexpr int maxQrImageRetries = 4;
    static constexpr int firstQrImageRetryDelayMs = 500;

signals:
    void AuthCodeSign();
    void GetWxQrCodeImage();
    void login_success();

private slots:
    void RequestFinished(QNetworkReply *reply);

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
    void handleJsonReply(RequestKind kind, const QJsonObject &reply);

    Ui::MicroMsgLoginWidget *ui;
    GlobalData *m_pGlobalData;
    QNetworkAccessManager *m_pManager;
    int m_pollTimerId = 0;
    int m_pollIntervalMs = 3000;
    int m_qrImageRetries = 0;
    QString m_qrTokenUrl;
    QString m_sceneId;
    QString m_authCode;
    QHash<QNetworkReply *, RequestKind> m_pendingRequests;
};
