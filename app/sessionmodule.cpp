#include "sessionmodule.h"

#include "apppaths.h"
#include "graphicsdevice.h"
#include "logging.h"
#include "startuptrace.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QThread>

// The browser engine renders through OpenGL contexts shared with Qt's; with its library loaded late, the
// shared context it expects is made here, just before.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// Qt::AA_ShareOpenGLContexts is set after QApplication on purpose (see startShareContext()), and Qt warns
// about any such attribute set late.
void setShareAttributeLate()
{
    runWithoutWarning(
        QStringLiteral("Attribute Qt::AA_ShareOpenGLContexts must be set before QCoreApplication is created."),
        [] { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); });
}

} // namespace

SessionModule::SessionModule(GlobalData *globalData, QNetworkAccessManager *network)
    : m_globalData(globalData)
    , m_network(network)
    , m_library(AppPaths::sessionModulePath())
{
}

SessionModule::~SessionModule()
{
    if (m_contextMaker)
        m_contextMaker->wait();
}

void SessionModule::startShareContext()
{
    if (m_contextMaker || m_shareContext)
        return;
    // Set before QApplication, the attribute makes QApplication's constructor create the shared context on the
    // spot (QGuiApplicationPrivate::init), the hundred milliseconds or more kept off the login dialog's way
    // here. Set now, it still tells Qt's OpenGL users to share with the context made below, and Qt WebEngine's
    // library that it is not loaded the way a plugin is.
    setShareAttributeLate();
    // Pages drawn by the processor need no context, nor the graphics driver's start.
    if (GraphicsDevice::softwareDrawing())
        return;
    // Making a context loads and starts the graphics driver: a hundred milliseconds or more that need not
    // hold up the GUI thread.
    if (!QOpenGLContext::supportsThreadedOpenGL())
        return;
    QThread *guiThread = QThread::currentThread();
    m_contextMaker.reset(QThread::create([this, guiThread] {
        auto *context = new QOpenGLContext;
        context->create();
        context->moveToThread(guiThread);
        m_shareContext = context;
    }));
    // The rest of the preparation follows on the GUI thread once the context is there.
    QObject::connect(m_contextMaker.get(), &QThread::finished, m_contextMaker.get(), [this] { prepare(); });
    m_contextMaker->start();
}

bool SessionModule::shareContextPending() const
{
    return m_contextMaker && !m_contextMaker->isFinished();
}

bool SessionModule::load()
{
    if (m_library.isLoaded())
        return true;
    // Qt WebEngine's library makes a shared context of its own as it loads, unless one is set already. Made
    // while ours is still being made on its thread, Mesa's EGL can deadlock (seen with Qt 6.8 on Wayland:
    // the loader's lock against the EGL display's), so the library is loaded only once ours is there.
    adoptShareContext();
    if (!m_library.load()) {
        qCCritical(lcApp).noquote() << "cannot load the session module:" << m_library.errorString();
        return false;
    }
    StartupTrace::mark("session module loaded");
    return true;
}

void SessionModule::adoptShareContext()
{
    startShareContext();
    if (m_contextMaker)
        m_contextMaker->wait();
    if (!m_shareContext) {
        m_shareContext = new QOpenGLContext;
        // Pages composited in software draw with no context, but Qt WebEngine's library (from Qt 6.8 on)
        // makes one of its own as it loads unless one is set: one never created stands in, and the engine
        // finds no OpenGL behind it.
        if (!GraphicsDevice::softwareDrawing())
            m_shareContext->create();
    }
    if (!m_shareContext->parent()) {
        m_shareContext->setParent(qApp);
        qt_gl_set_global_share_context(m_shareContext);
    }
}

void SessionModule::prepare()
{
    if (m_prepared)
        return;
    // The thread's end calls this again.
    startShareContext();
    if (shareContextPending() || !load())
        return;
    finishPreparing();
}

void SessionModule::finishPreparing()
{
    using PrepareSession = void (*)(GlobalData *);
    if (const auto prepareSession = reinterpret_cast<PrepareSession>(m_library.resolve("verdoPrepareSession")))
        prepareSession(m_globalData);
    m_prepared = true;
}

int SessionModule::run(const UserToken &token)
{
    if (!load())
        return 1;
    if (!m_prepared)
        finishPreparing();
    using RunSession = int (*)(GlobalData *, const UserToken &, QNetworkAccessManager *);
    const auto runSession = reinterpret_cast<RunSession>(m_library.resolve("verdoRunSession"));
    if (!runSession) {
        qCCritical(lcApp).noquote() << "cannot load the session module:" << m_library.errorString();
        return 1;
    }
    // A later login round prepares the engine for its window again.
    m_prepared = false;
    return runSession(m_globalData, token, m_network);
}
