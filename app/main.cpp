// The client's main function: the whole life of the process in one straight sequence.
#include "apppaths.h"
#include "globaldata.h"
#include "logging.h"
#include "sessionview.h"
#include "singleinstance.h"
#include "startup.h"
#include "startupwindow.h"

#include <QApplication>
#include <QLibrary>
#include <QOpenGLContext>

// The browser engine renders through OpenGL contexts shared with Qt's; with its library loaded late, the
// shared context it expects is made here, just before.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

static int runSession(GlobalData *globalData)
{
    static bool engineReady = false;
    if (!engineReady) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        auto *shareContext = new QOpenGLContext(qApp);
        shareContext->create();
        qt_gl_set_global_share_context(shareContext);
        engineReady = true;
    }

    QLibrary module(AppPaths::sessionModulePath());
    using RunSession = int (*)(GlobalData *);
    const auto run = reinterpret_cast<RunSession>(module.resolve("verdoRunSession"));
    if (!run) {
        qCCritical(lcApp).noquote() << "cannot load the session module:" << module.errorString();
        return 1;
    }
    return run(globalData);
}

int main(int argc, char *argv[])
{
    if (Startup::handleCommandLine(argc, argv))
        enableDebugOutput();

    const double scaleFactor = Startup::scaleFactor();
    qputenv("QT_SCALE_FACTOR", Startup::scaleFactorText(scaleFactor).toUtf8());

    Startup::Arguments arguments(argc, argv);
    QApplication app(arguments.argc(), arguments.argv());
    QApplication::setApplicationName(QStringLiteral("VerdoClientAcc"));
    QApplication::setDesktopFileName(QStringLiteral("VerdoClientAcc"));
    Startup::installQtTranslations(app);

    SingleInstance instance;
    if (instance.claim() != SingleInstance::Outcome::First)
        return 0;

    if (!AppPaths::isPortable(AppPaths::programDir()))
        AppPaths::moveEarlierUserFiles(AppPaths::earlierUserDataDir(), AppPaths::dataDir());
    Startup::cleanBrowserCache(AppPaths::browserCacheDir());
    Startup::startUpdater(AppPaths::updaterPath());
    const QString version = Startup::readProgramVersion();

    GlobalData globalData(AppPaths::dataDir());
    globalData.m_pSharedMemory = instance.segment();
    globalData.m_version = version;

    // A session the server ends leads back to the login dialog, which says why.
    for (;;) {
        StartUpWindow login(&globalData);
        login.exec();
        login.close();
        if (!globalData.m_bIsLogin)
            return 0;
        const int code = runSession(&globalData);
        if (code != SessionView::sessionEndedExitCode)
            return code;
        globalData.m_bSessionEnded = true;
        globalData.m_bIsLogin = false;
        globalData.m_userToken.setAccessToken({});
        globalData.m_userToken.setRefreshToken({});
    }
}
