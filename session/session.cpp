// The signed-in part of the program: the main window and the session service. It is a module of its own,
// loaded once the login dialog is on the screen, so that nothing of the browser engine (whose library starts
// OpenGL as soon as it is loaded) slows down the dialog's first appearance.
#include "connectsession.h"
#include "globaldata.h"
#include "logging.h"
#include "mainwindow.h"
#include "sessionexit.h"
#include "stallmeter.h"
#include "startuptrace.h"
#include "verdoservice.h"

#include <QApplication>

#include <memory>

// Starts the browser engine while the user is still signing in.
extern "C" Q_DECL_EXPORT void verdoPrepareSession(GlobalData *globalData)
{
    MainWindow::prepareBrowser(*globalData);
    StartupTrace::mark("browser engine started");
}

// The session starts from the token signing in brought; the service sends through the network manager that
// signing in used: its connections are open already.
extern "C" Q_DECL_EXPORT int verdoRunSession(GlobalData *globalData, const UserToken &token,
                                             QNetworkAccessManager *network)
{
    VerdoService service(SessionState{.token = token}, network);
    service.start();
    // The service's requests set off now and travel while the window is built. Their replies need a turn of
    // the event loop; only a request that fails at once is handled before the window exists, and the window
    // learns of it when it is connected.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    MainWindow mainWindow(globalData, service.state());
    connectSession(mainWindow, service);
    StartupTrace::mark("main window built");
    QObject::connect(&mainWindow, &MainWindow::sessionEnded, qApp,
                     [] { QCoreApplication::exit(SessionExit::sessionEnded); });
    QObject::connect(&mainWindow, &MainWindow::signedOut, qApp,
                     [] { QCoreApplication::exit(SessionExit::signedOut); });
    mainWindow.showAtStart();
    StartupTrace::mark("main window shown");
    // When asked for, how the window answers on its way to a working page and while the menu's icons come.
    std::unique_ptr<StallMeter> stalls;
    if (lcStartup().isDebugEnabled())
        stalls = std::make_unique<StallMeter>(StallMeter::windowGraceMs);
    const int code = QApplication::exec();
    if (stalls)
        qCDebug(lcStartup) << "main window: longest stall after its first" << StallMeter::windowGraceMs
                           << "ms:" << stalls->longestStallMs() << "ms";
    return code;
}
