#pragma once

class QCoreApplication;

// SIGTERM, SIGHUP and SIGINT (the desktop ending the session, a logout, a terminal) end the event loop as the
// tray's "退出" does, so that what is kept on the way out (the window's place) is kept. Called once, after the
// application object is made.
void quitOnTerminationSignals(QCoreApplication &application);
