#include "pagerecovery.h"

#include "browserview.h"
#include "failuretexts.h"
#include "logging.h"
#include "pagenotice.h"

#include <QEvent>
#include <QNetworkInformation>
#include <QProgressBar>

PageRecovery::PageRecovery(BrowserView *view)
    : QObject(view)
    , m_view(view)
    , m_notice(new PageNotice(view))
    , m_loadingLine(new QProgressBar(view))
{
    m_loadingLine->setObjectName(QStringLiteral("loadingLine"));
    m_loadingLine->setTextVisible(false);
    m_loadingLine->setFixedHeight(3);
    m_loadingLine->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: transparent; }"
                                                "QProgressBar::chunk { background: rgb(0, 196, 90); }"));
    m_loadingLine->hide();
    connect(view, &BrowserView::loadProgressChanged, m_loadingLine, &QProgressBar::setValue);
    m_loadTimeout.setSingleShot(true);
    m_loadTimeout.setInterval(defaultLoadTimeoutMs);
    connect(&m_loadTimeout, &QTimer::timeout, this, &PageRecovery::loadTimedOut);
    connect(m_notice, &PageNotice::actionClicked, this, &PageRecovery::tryAgain);
    if (QNetworkInformation::loadDefaultBackend()) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    if (reachability == QNetworkInformation::Reachability::Online && m_outage == Outage::LoadFailed)
                        tryAgain();
                });
    }
    view->installEventFilter(this);
}

bool PageRecovery::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize) {
        m_notice->setGeometry(m_view->rect());
        m_loadingLine->setGeometry(0, 0, m_view->width(), m_loadingLine->height());
    }
    return false;
}

void PageRecovery::loadStarted()
{
    m_loadingLine->setValue(0);
    m_loadingLine->show();
    m_loadingLine->raise();
    m_loadTimeout.start();
}

void PageRecovery::loadEnded(int httpStatusCode)
{
    m_loadingLine->hide();
    m_loadTimeout.stop();
    // A server error is the service out of reach for the user: said over the page and tried again by itself,
    // instead of the server's own error page.
    if (httpStatusCode >= 500) {
        qCWarning(lcBrowser).noquote() << "page answered" << httpStatusCode << m_view->url().path();
        showOutage(FailureText::serviceUnavailable(), m_view->url());
        scheduleRetry();
        return;
    }
    if (httpStatusCode != 200 || m_outage == Outage::None)
        return;
    // The page is back: what the window asked of it meanwhile runs now.
    m_outage = Outage::None;
    ++m_outageSerial;
    m_reloadRetry.reset();
    m_notice->hide();
    for (const auto &[code, scriptUrl] : std::exchange(m_waitingScripts, {}))
        m_view->runJavascript(code, scriptUrl);
}

void PageRecovery::loadFailed(const QString &words, const QUrl &failedUrl)
{
    if (words.isEmpty())
        return;
    showOutage(words, failedUrl);
    // Only a service out of reach can come back by itself; the other failures wait for the user.
    if (words == FailureText::unreachable())
        scheduleRetry();
}

void PageRecovery::rendererGone()
{
    m_outage = Outage::RendererGone;
    ++m_outageSerial;
    m_notice->showNotice(QStringLiteral("页面意外终止"), QStringLiteral("重新加载"));
}

void PageRecovery::showOutage(const QString &words, const QUrl &failedUrl)
{
    m_outage = Outage::LoadFailed;
    m_failedUrl = failedUrl;
    ++m_outageSerial;
    m_notice->showNotice(words, QStringLiteral("重试"));
}

void PageRecovery::loadTimedOut()
{
    // The address asked for: a first load that never committed leaves the view's own address empty.
    const QUrl page = m_view->requestedUrl();
    qCWarning(lcBrowser).noquote() << "page load timed out:" << page.path();
    m_view->stopLoad();
    showOutage(FailureText::unreachable(), page);
    scheduleRetry();
}

void PageRecovery::tryAgain()
{
    switch (m_outage) {
    case Outage::None:
        return;
    case Outage::LoadFailed:
        m_view->navigateToUrl(m_failedUrl.toString());
        return;
    case Outage::RendererGone:
        m_view->reload();
        return;
    }
}

void PageRecovery::scheduleRetry()
{
    const int serial = m_outageSerial;
    m_reloadRetry.retryLater(this, [this, serial] {
        if (serial == m_outageSerial)
            tryAgain();
    });
}

void PageRecovery::runScript(const QString &code, const QString &scriptUrl)
{
    if (m_outage == Outage::None) {
        m_view->runJavascript(code, scriptUrl);
        return;
    }
    // A menu entry picked while the page is gone brings the page back first.
    m_waitingScripts.append({code, scriptUrl});
    tryAgain();
}
