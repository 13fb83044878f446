// The main window's pages: the start page, the web application's tabs, the tool sites and the other windows
// a page leads to (the desktop's browser, the news window).
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "endpoints.h"
#include "globaldata.h"
#include "logging.h"
#include "newsappdialog.h"
#include "pagescript.h"
#include "verdowebview.h"

#include <QDesktopServices>
#include <QTimer>

#include <chrono>

QString MainWindow::currentAppAsid() const
{
    return SiteRules::currentAppAsid(m_pGlobalData->m_encryptASID);
}

// Without an account set the start page is the one for account sets; otherwise it is the client's
// default page. The choice is made anew on each call, so refreshAfterAccountSwitch gets the page
// that fits the id held at that moment.
void MainWindow::loadDefaultPage()
{
    if (!isEncryptedIdPresent(m_pGlobalData->m_encryptASID)) {
        qCDebug(lcMainWindow).noquote() << m_mainDomainUrl;
        m_pWebView->navigateToUrl(m_mainDomainUrl + QStringLiteral("/Settings/AccountSets1.aspx"));
        return;
    }
    qCDebug(lcMainWindow) << "execute load";
    m_pWebView->navigateToUrl(m_mainDomainUrl + QStringLiteral("/App/ClientDefault.aspx"));
}

void MainWindow::runPageFunction(const QString &function, const QStringList &arguments, const QString &scriptUrl)
{
    m_pWebView->runPageScript(PageScript::functionCall(function, arguments), scriptUrl);
}

// Sorts an entry by its target. The host is tested before the account set, so an outside address
// opens in the desktop's browser even when there is no set, while a service page then only brings
// up a message in the page. An entry without a url does nothing.
void MainWindow::CreateNewTab(const VDMenuItem &item)
{
    qCDebug(lcMainWindow) << "CreateNewTab";
    if (item.url.isEmpty())
        return;
    // Only the service's pages become tabs; the account-set id goes to them alone.
    const QString outside = SiteRules::tabTarget(item.url, m_mainDomainUrl);
    if (!m_siteHosts.isService(QUrl(outside, QUrl::TolerantMode))) {
        openInSystemBrowser(outside);
        return;
    }
    const QString address = SiteRules::withAppAsid(item.url, currentAppAsid());
    if (!isEncryptedIdPresent(m_pGlobalData->m_encryptASID)) {
        runPageFunction(QStringLiteral("global_AppMessage"),
                        {QStringLiteral("提示"), QStringLiteral("请创建账套后使用此功能哦~")}, QString());
        return;
    }
    qCDebug(lcMainWindow).noquote() << "url: " << address;
    qCDebug(lcMainWindow) << "load new tab";
    runPageFunction(QStringLiteral("createNewTab"), {item.functionName, SiteRules::tabTarget(address, m_mainDomainUrl)},
                    m_mainDomainUrl + QStringLiteral("/d.js"));
}

void MainWindow::closeTabByUrl(const QString &title, const QString &url)
{
    runPageFunction(QStringLiteral("closeByUrl"), {title, url}, title);
}

void MainWindow::openInSystemBrowser(const QString &url)
{
    qCDebug(lcMainWindow) << "download start";
    const QUrl address(url, QUrl::TolerantMode);
    // Only web addresses leave the client: a page must not start programs through other URL schemes.
    if (address.scheme() != u"http" && address.scheme() != u"https") {
        qCWarning(lcMainWindow).noquote() << "not opened: scheme" << address.scheme();
        return;
    }
    // A steady clock, because a change of the system time must not stretch or shorten the pause
    // between two openings. The scheme test comes earlier, so a refused scheme does not count
    // towards the pace.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (!m_handOffPace.allow(std::chrono::duration_cast<std::chrono::milliseconds>(now).count())) {
        qCWarning(lcMainWindow).noquote() << "not opened: too soon after the last one:" << address.host();
        return;
    }
    QDesktopServices::openUrl(address);
}

// Opens directly, without the scheme and pace checks of openInSystemBrowser: the address comes
// from the endpoint settings by key, not from a page. SiteRules::handOffAddress gets the known
// hosts together with the token.
void MainWindow::openToolSite(const QString &siteKey)
{
    QDesktopServices::openUrl(
        QUrl(SiteRules::handOffAddress(m_siteHosts, getEndpointUrl(siteKey), m_pGlobalData->m_userToken.m_accessToken),
             QUrl::TolerantMode));
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QWidget *button : {static_cast<QWidget *>(ui->toolButtonDownApp), static_cast<QWidget *>(ui->toolButtonGroup),
                            static_cast<QWidget *>(ui->toolButtonCustomer)})
        button->clearFocus();
}

void MainWindow::on_toolButtonGuan_clicked()
{
    openToolSite(QStringLiteral("Site.makerSiteUrl"));
}

void MainWindow::on_toolButtonHelp_clicked()
{
    openToolSite(QStringLiteral("Site.helpUrl"));
}

void MainWindow::on_toolButtonSchool_clicked()
{
    openToolSite(QStringLiteral("Site.academyUrl"));
}

void MainWindow::showNews()
{
    emit notifyShowNews();
}

void MainWindow::toShowNewsWindow()
{
    // A timer, not a wait: the window keeps working meanwhile, and the news opens once per run.
    if (m_bNewsScheduled)
        return;
    // Set before the timer starts, so a second call during the delay schedules nothing, and not
    // reset when the news window closes.
    m_bNewsScheduled = true;
    // With the main window as context, the timer's call is dropped if that window is destroyed
    // first.
    QTimer::singleShot(m_timings.newsDelayMs, this, [] {
        auto *news = new NewsAppDialog();
        // The dialog has no parent to delete it, so closing it must free it.
        news->setAttribute(Qt::WA_DeleteOnClose);
        // An open news window must not keep the application running once the other windows are
        // closed.
        news->setAttribute(Qt::WA_QuitOnClose, false);
        news->show();
    });
}
