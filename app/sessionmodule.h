#pragma once

#include <QLibrary>

#include <memory>

class QOpenGLContext;
class QThread;

class GlobalData;

// The signed-in session lives in a module of its own (the main window, the service, the browser engine).
// Loading it and starting the engine take a few hundred milliseconds of the GUI thread, so the program
// prepares it while the login dialog waits for the user. Nothing in that start talks to the server.
class SessionModule
{
public:
    // Starts making the OpenGL context the engine shares, on a thread of its own.
    explicit SessionModule(GlobalData *globalData);
    ~SessionModule();
    Q_DISABLE_COPY_MOVE(SessionModule)

    // Loads the module and starts the engine; does nothing the second time in a login round.
    void prepare();
    // Runs the signed-in session to its end (starting the engine first if that has not happened yet);
    // returns the process's exit code.
    int run();

private:
    bool load();
    void installShareContext();

    GlobalData *m_globalData;
    QLibrary m_library;
    bool m_prepared = false;
    std::unique_ptr<QThread> m_contextMaker;
    QOpenGLContext *m_shareContext = nullptr;
};
