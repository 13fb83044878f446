#include "clientinstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

ClientInstall::~ClientInstall()
{
    stopAll();
}

bool ClientInstall::prepare(const QString &program, const QString &endpointsDir, quint16 debuggingPort)
{
    if (!m_programDir.isValid() || !m_home.isValid())
        return false;
    // The program and, beside it, the module of the signed-in session it loads after sign-in.
    m_program = m_programDir.path() + u'/' + QFileInfo(program).fileName();
    const QString module = QFileInfo(program).dir().filePath(QStringLiteral("VerdoSession.so"));
    if (!QFile::copy(program, m_program)
        || !QFile::copy(module, m_programDir.path() + QStringLiteral("/VerdoSession.so")))
        return false;

    const QString home = m_home.path();
    const QString runtime = home + QStringLiteral("/runtime");
    const QString temp = home + QStringLiteral("/tmp");
    for (const QString &dir :
         {home + QStringLiteral("/.config"), home + QStringLiteral("/.local/share"), runtime, temp}) {
        if (!QDir().mkpath(dir))
            return false;
    }
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), home);
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // A temporary folder of its own: nothing the program or the engine leaves there meets other runs.
    m_environment.insert(QStringLiteral("TMPDIR"), temp);
    m_environment.insert(QStringLiteral("VERDO_ENDPOINTS_DIR"), endpointsDir);
    m_environment.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
                         QStringLiteral("127.0.0.1:%1").arg(debuggingPort));
    return true;
}

QProcess *ClientInstall::start()
{
    auto process = std::make_shared<QProcess>();
    process->setProgram(m_program);
    process->setWorkingDirectory(m_home.path());
    process->setProcessEnvironment(m_environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(logFile(), QIODevice::Append);
    // Its own process group, so that ending it also ends the browser processes it started; and it goes when
    // the test goes, however that ends.
    process->setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process->start();
    process->waitForStarted(10000);
    m_processes.append({process, process->processId()});
    return process.get();
}

void ClientInstall::stopAll()
{
    for (const Started &started : std::as_const(m_processes)) {
        if (started.group <= 0)
            continue;
        if (started.process->state() != QProcess::NotRunning) {
            ::kill(pid_t(-started.group), SIGTERM);
            started.process->waitForFinished(5000);
        }
        // Browser processes that outlived their program go as well.
        ::kill(pid_t(-started.group), SIGKILL);
        started.process->waitForFinished(5000);
    }
    m_processes.clear();
}

QByteArray ClientInstall::log() const
{
    QFile file(logFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
