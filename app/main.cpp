// The client's main function: the whole life of the process in one straight sequence.
#include "apppaths.h"
#include "autorun.h"
#include "desktophandoff.h"
#include "firstframe.h"
#include "globaldata.h"
#include "logging.h"
#include "programlook.h"
#include "programsettings.h"
#include "sessionexit.h"
#include "sessionmodule.h"
#include "singleinstance.h"
#include "stallmeter.h"
#include "startup.h"
#include "startuptrace.h"
#include "startupwindow.h"
#include "terminationsignals.h"
#include "usertoken.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>

#include <memory>
#include <optional>
#include <utility>

int main(int argc, char *argv[])
{
    setUpLogging(Startup::handleCommandLine(argc, argv));
    // Before the program sets anything for itself: the desktop's programs it opens get the user's environment.
    const QProcessEnvironment startEnvironment = QProcessEnvironment::systemEnvironment();

    const double scaleFactor = Startup::scaleFactor();
    qputenv("QT_SCALE_FACTOR", Startup::scaleFactorText(scaleFactor).toUtf8());

    Startup::Arguments arguments(argc, argv);
    QApplication app(arguments.argc(), arguments.argv());
    QApplication::setApplicationName(QStringLiteral("VerdoClientAcc"));
    QApplication::setDesktopFileName(QStringLiteral("VerdoClientAcc"));
    ProgramLook::apply();
    Startup::installQtTranslations(app);
    if (const QString extraAuthorities = qEnvironmentVariable("VERDO_EXTRA_CA_FILE"); !extraAuthorities.isEmpty())
        Startup::trustExtraAuthorities(extraAuthorities);
    quitOnTerminationSignals(app);
    DesktopHandOff handOff(startEnvironment);

    SingleInstance instance;
    if (instance.claim() != SingleInstance::Outcome::First)
        return 0;

    if (!AppPaths::isPortable(AppPaths::programDir()))
        AppPaths::moveEarlierUserFiles(AppPaths::earlierUserDataDir(), AppPaths::dataDir());
    Startup::cleanBrowserCache(AppPaths::browserCacheDir());
    Startup::startUpdater(AppPaths::updaterPath());
    const QString version = Startup::readProgramVersion();

    GlobalData globalData(AppPaths::dataDir());
    globalData.m_pSingleInstance = &instance;
    globalData.m_version = version;

    // One network manager for signing in and the session, so that the session's requests find the
    // connections that signing in opened.
    QNetworkAccessManager network;
    SessionModule session(&globalData, &network);
    // Started by the desktop session with the choice to start in the tray: the first session's window waits there
    // when the remembered password signed in without the user.
    bool startInTray = startedByAutoRun(QCoreApplication::arguments()) && ProgramSettings().startInTray();
    // A session the server ends, or the user signs out of, leads back to the login dialog.
    for (;;) {
        // Nothing a server set for the last user goes with this one's requests.
        network.setCookieJar(new QNetworkCookieJar(&network));
        const bool signInAgainOffered = globalData.m_bSignInAgainAfterEnd;
        startInTray =
            startInTray && globalData.m_bAutoLogin && globalData.m_bRememberPwd && !globalData.m_password.isEmpty();
        StartUpWindow login(&globalData, &network);
        // A refused automatic sign-in leaves it to the user, who then sees the window come.
        QObject::connect(&login.signInService(), &SignInService::failed, &login,
                         [&startInTray] { startInTray = false; });
        // The engine starts while the user reads the dialog; the stall meter, when asked for, watches how
        // the dialog answers meanwhile.
        std::unique_ptr<StallMeter> stalls;
        whenFirstFrameShown(&login, [&stalls, &session] {
            StartupTrace::mark("login dialog on the screen");
            if (lcStartup().isDebugEnabled())
                stalls = std::make_unique<StallMeter>(StallMeter::windowGraceMs);
            session.prepare();
        });
        login.exec();
        login.close();
        const bool signedInAgainByItself = signInAgainOffered && !globalData.m_bSignInAgainAfterEnd;
        if (stalls)
            qCDebug(lcStartup) << "login dialog: longest stall after its first" << StallMeter::windowGraceMs
                               << "ms:" << stalls->longestStallMs() << "ms";
        const std::optional<UserToken> token = login.signedInToken();
        if (!token)
            return 0;
        globalData.m_bStartInTray = std::exchange(startInTray, false);
        StartupTrace::mark("signed in");
        const int code = session.run(*token);
        if (code == SessionExit::signedOut) {
            globalData.forgetSignIn();
        } else if (code == SessionExit::sessionEnded) {
            globalData.m_bSessionEnded = true;
            // Once per end: a session that the automatic sign-in brought back and that ended again asks the user.
            globalData.m_bSignInAgainAfterEnd = !signedInAgainByItself;
        } else {
            return code;
        }
    }
}
