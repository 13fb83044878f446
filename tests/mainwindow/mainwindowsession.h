#pragma once

#include "clientfixture.h"
#include "connectsession.h"
#include "globaldata.h"
#include "mainwindow.h"
#include "pageprobe.h"
#include "signin.h"
#include "singleinstance.h"
#include "verdoservice.h"
#include "verdowebview.h"

#include <QDir>
#include <QScreen>
#include <QToolButton>

#include <functional>
#include <memory>

// A signed-in client as start-up leaves it: the main window and the service, started in start-up's order.
struct Session
{
    // prepare puts faults in place before the first request goes out; startInTray is what start-up found for
    // GlobalData::m_bStartInTray.
    explicit Session(const QString &mobile = "13800000000", const std::function<void(SandboxServer &)> &prepare = {},
                     const RetryPolicies &policies = quickPolicies(), bool startInTray = false)
        : data(fixture.dataDir())
        , instance(instanceKey())
    {
        RetryPolicies::set(policies);
        service =
            std::make_unique<VerdoService>(SessionState{.token = signIn(fixture.server, mobile).value_or(UserToken())});
        instance.claim();
        data.m_pSingleInstance = &instance;
        window = std::make_unique<MainWindow>(&data, service->state());
        window->setTimings(shortTimings());
        connectSession(*window, *service);
        if (prepare)
            prepare(fixture.server);
        service->start();
        data.m_bStartInTray = startInTray;
        window->showAtStart();
    }
    // The product's retry policies, with the session's data asked for again quickly.
    static RetryPolicies quickPolicies()
    {
        RetryPolicies policies;
        policies.sessionData = Backoff(100, 2, 400, Backoff::unlimited);
        return policies;
    }
    // The product's waits, with the retries made short.
    static MainWindow::Timings shortTimings()
    {
        MainWindow::Timings timings;
        timings.handOffIntervalMs = 0;
        return timings;
    }
    // The window reads the service's state to its end.
    ~Session()
    {
        window.reset();
        service.reset();
    }

    static QString instanceKey() { return "VerdoTestWindow-" + QString::number(QCoreApplication::applicationPid()); }
    // What a later start of the program does; true when it reached this session's copy.
    static bool askToShow() { return SingleInstance(instanceKey()).claim() == SingleInstance::Outcome::AnotherRuns; }

    template <typename T> T *find(const char *name) const { return window->findChild<T *>(name); }
    QWidget *view() const { return window->webView(); }
    QString page() const { return window->webView()->url().path(); }
    QString domain() const { return fixture.server.baseUrl().toString(QUrl::StripTrailingSlash); }
    QString maker() const { return fixture.server.makerSiteUrl().toString(QUrl::StripTrailingSlash); }
    ForeignSite &foreign() const { return fixture.server.foreignSite(); }
    QString foreignBase() const { return foreign().baseUrl().toString(QUrl::StripTrailingSlash); }
    const SessionState &state() const { return service->state(); }
    QByteArray bearer() const { return "Bearer " + state().token.m_accessToken.toUtf8(); }
    // Puts a frame of the given address into the page the view shows.
    void addFrame(const QString &address) const
    {
        PageProbe::evaluate(view(), "var f = document.createElement('iframe'); f.src = '" + address
                                        + "'; document.body.appendChild(f); true");
    }
    bool bridgeReady() const
    {
        return PageProbe::evaluate(view(), "typeof vdClient === 'object' && document.body.dataset.clientReady === '1'")
            .toBool();
    }
    QToolButton *menuButton(const QString &name) const
    {
        for (QToolButton *button : find<QWidget>("leftMenuWidget")->findChildren<QToolButton *>()) {
            if (button->text().trimmed() == name)
                return button;
        }
        return nullptr;
    }
    void screenshot(const QString &name) const
    {
        QDir().mkpath(ARTIFACTS_DIR);
        window->screen()->grabWindow(window->winId()).save(QString(ARTIFACTS_DIR) + "/mainwindow-" + name + ".png");
    }

    ClientFixture fixture;
    GlobalData data;
    SingleInstance instance;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<VerdoService> service;
};
