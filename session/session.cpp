// The signed-in part of the program: the main window and the session service. It is a module of its own,
// loaded once the login dialog is on the screen, so that nothing of the browser engine (whose library starts
// OpenGL as soon as it is loaded) slows down the dialog's first appearance.
#include "connectsession.h"
#include "globaldata.h"
#include "mainwindow.h"
#include "sessionexit.h"
#include "startuptrace.h"
#include "verdoservice.h"

#include <QApplication>

// Starts the browser engine while the user is still signing in.
extern "C" Q_DECL_EXPORT void verdoPrepareSession(GlobalData *globalData)
{
    MainWindow::prepareBrowser(*globalData);
    StartupTrace::mark("browser engine started");
}

// The service sends through the network manager that signing in used: its connections are open already.
extern "C" Q_DECL_EXPORT int verdoRunSession(GlobalData *globalData, QNetworkAccessManager *network)
{
    VerdoService service(globalData, network);
    service.start();
    // The service's requests set off now and travel while the window is built. Their replies need a turn of
    // the event loop; only a request that fails at once is handled before the window exists, and the window
    // learns of it when it is connected.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    MainWindow mainWindow(globalData);
    connectSession(mainWindow, service);
    StartupTrace::mark("main window built");
    QObject::connect(&mainWindow, &MainWindow::sessionEnded, qApp,
                     [] { QCoreApplication::exit(SessionExit::sessionEnded); });
    QObject::connect(&mainWindow, &MainWindow::signedOut, qApp,
                     [] { QCoreApplication::exit(SessionExit::signedOut); });
    mainWindow.showAtStart();
    StartupTrace::mark("main window shown");
    return QApplication::exec();
}
