// The signed-in part of the program: the main window and the session service. It is a module of its own,
// loaded only after sign-in, so that nothing of the browser engine (whose library starts OpenGL as soon as it
// is loaded) slows down the login dialog.
#include "globaldata.h"
#include "mainwindow.h"
#include "verdoservice.h"

#include <QApplication>

extern "C" Q_DECL_EXPORT int verdoRunSession(GlobalData *globalData)
{
    MainWindow mainWindow(globalData);
    VerdoService service(globalData);
    mainWindow.m_pService = &service;
    QObject::connect(&mainWindow, &MainWindow::sessionEnded, qApp,
                     [] { QCoreApplication::exit(SessionView::sessionEndedExitCode); });
    service.start();
    mainWindow.show();
    return QApplication::exec();
}
