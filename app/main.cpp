// The client's main function: the whole life of the process in one straight sequence.
#include "apppaths.h"
#include "globaldata.h"
#include "mainwindow.h"
#include "singleinstance.h"
#include "startup.h"
#include "startupwindow.h"
#include "verdoservice.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const double scaleFactor = Startup::scaleFactor();
    qputenv("QT_SCALE_FACTOR", Startup::scaleFactorText(scaleFactor).toUtf8());

    Startup::Arguments arguments(argc, argv);
    QApplication app(arguments.argc(), arguments.argv());
    QApplication::setApplicationName(QStringLiteral("VerdoClientAcc"));
    QApplication::setDesktopFileName(QStringLiteral("VerdoClientAcc"));

    SingleInstance instance;
    if (instance.claim() != SingleInstance::Outcome::First)
        return 0;

    Startup::cleanBrowserCache(AppPaths::browserCacheDir());
    Startup::startUpdater(AppPaths::updaterPath());
    const QString version = Startup::readProgramVersion();

    GlobalData globalData(AppPaths::dataDir());
    globalData.m_scaleFactor = scaleFactor;
    globalData.m_pSharedMemory = instance.segment();
    globalData.m_version = version;

    StartUpWindow login(&globalData);
    login.exec();
    login.close();
    if (!globalData.m_bIsLogin)
        return 0;

    MainWindow mainWindow(&globalData);
    VerdoService service(&globalData);
    mainWindow.m_pService = &service;

    service.start();

    mainWindow.show();
    return app.exec();
}
