#pragma once

#include <QLibrary>

#include <memory>

class GlobalData;
class QNetworkAccessManager;
class QOpenGLContext;
class QThread;
class UserToken;

// The signed-in session lives in a module of its own (the main window, the service, the browser engine).
// Loading it and starting the engine take a few hundred milliseconds of the GUI thread, so the program
// prepares it while the login dialog waits for the user. Nothing in that start talks to the server.
class SessionModule
{
public:
    // The session's requests go through the network manager that signing in used.
    SessionModule(GlobalData *globalData, QNetworkAccessManager *network);
    ~SessionModule();
    Q_DISABLE_COPY_MOVE(SessionModule)

    // Loads the module and starts the engine, in steps with the event loop's turns between them: the
    // OpenGL context the engine shares is made on a thread of its own meanwhile, where the platform allows.
    void prepare();
    // Runs the session that signing in with the token began to its end (finishing the preparation first, at
    // once); returns the process's exit code.
    int run(const UserToken &token);

private:
    bool load();
    void startShareContext();
    bool shareContextPending() const;
    // Waits for the shared context (or makes it here) and sets it as Qt's global one.
    void adoptShareContext();
    void finishPreparing();

    GlobalData *m_globalData;
    QNetworkAccessManager *m_network;
    QLibrary m_library;
    bool m_prepared = false;
    std::unique_ptr<QThread> m_contextMaker;
    QOpenGLContext *m_shareContext = nullptr;
};
