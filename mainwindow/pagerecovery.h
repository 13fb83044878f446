#pragma once

#include "backoff.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

class PageNotice;
class BrowserView;
class QProgressBar;

// How the view gets its page back: a thin line over the page while it loads; a load that fails, passes the
// time-out or answers with a server error, and a renderer that died, are said over the page with a button to
// try again; an unreachable service is also tried again by itself (and at once when the network comes back).
// Scripts the window runs in the page meanwhile wait until the page is back.
class PageRecovery final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageRecovery)
public:
    explicit PageRecovery(BrowserView *view);

    static constexpr int defaultLoadTimeoutMs = 30000;
    void setLoadTimeout(int milliseconds) { m_loadTimeout.setInterval(milliseconds); }

    void loadStarted();
    // The top frame's load ended with this HTTP status (0: none).
    void loadEnded(int httpStatusCode);
    // words: what the user is told; empty for a load the client stopped itself.
    void loadFailed(const QString &words, const QUrl &failedUrl);
    void rendererGone();
    // Runs a script in the page, or, while the view has no page, as soon as it has one again.
    void runScript(const QString &code, const QString &scriptUrl);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Outage { None, LoadFailed, RendererGone };
    void showOutage(const QString &words, const QUrl &failedUrl);
    void loadTimedOut();
    void tryAgain();
    void scheduleRetry();

    BrowserView *m_view;
    PageNotice *m_notice;
    QProgressBar *m_loadingLine;
    QTimer m_loadTimeout;
    Outage m_outage = Outage::None;
    // A retry that was due for an earlier outage does not run.
    int m_outageSerial = 0;
    QUrl m_failedUrl;
    Backoff m_reloadRetry = RetryPolicies::current().pageReload;
    QList<std::pair<QString, QString>> m_waitingScripts; // code, script address
};
