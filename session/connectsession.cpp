/*
 * Joins service and window by direct signal-to-slot connections, then hands the window the service
 * and has a possibly missed connecting notice repeated.
 */
#include "connectsession.h"

#include "mainwindow.h"
#include "verdoservice.h"

void connectSession(MainWindow &window, VerdoService &service)
{
    // Qt drops these connections when either object is destroyed, so no disconnecting is needed
    // here.
    QObject::connect(&service, &VerdoService::userInfoChanged, &window, &MainWindow::showUserInfo);
    QObject::connect(&service, &VerdoService::accountSetsChanged, &window, &MainWindow::fillAccountSetCombo);
    QObject::connect(&service, &VerdoService::menuChanged, &window, &MainWindow::buildLeftMenu);
    QObject::connect(&service, &VerdoService::accountSwitched, &window, &MainWindow::refreshAfterAccountSwitch);
    QObject::connect(&service, &VerdoService::accountSwitchFailed, &window, &MainWindow::accountSwitchFailed);
    QObject::connect(&service, &VerdoService::tipPictureArrived, &window, &MainWindow::setTipPicture);
    QObject::connect(&service, &VerdoService::newsAvailable, &window, &MainWindow::showNews);
    QObject::connect(&service, &VerdoService::connectingChanged, &window, &MainWindow::showConnecting);
    QObject::connect(&service, &VerdoService::sessionEnded, &window, &MainWindow::endSession);
    window.attachService(&service);
    // Has to come after the connectingChanged connection above: signals are not stored for later
    // receivers, so an earlier repeat would be lost too.
    service.announceConnecting();
}
