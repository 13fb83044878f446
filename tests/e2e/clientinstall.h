#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

// A private copy of the client program with its own home, runtime and temporary folders; starts copies of it
// as separate processes and ends every one of them (with the browser processes they spawned) when it goes.
class ClientInstall
{
public:
    ClientInstall() = default;
    ~ClientInstall();
    Q_DISABLE_COPY_MOVE(ClientInstall)

    // Copies the program and builds the environment; the endpoints folder holds the sandbox's tables.
    bool prepare(const QString &program, const QString &endpointsDir, quint16 debuggingPort);

    // Changes the environment of the copies started from now on.
    void setEnvironment(const QString &name, const QString &value) { m_environment.insert(name, value); }
    void unsetEnvironment(const QString &name) { m_environment.remove(name); }

    // Starts one more copy of the program; its output goes to the shared log file.
    QProcess *start();
    void stopAll();

    QString programDir() const { return m_programDir.path(); }
    QString settingsFile() const { return m_programDir.path() + QStringLiteral("/VerdoApp.dat"); }
    QString homeDir() const { return m_home.path(); }
    QString logFile() const { return m_home.path() + QStringLiteral("/client.log"); }
    QByteArray log() const;

private:
    QTemporaryDir m_programDir;
    QTemporaryDir m_home;
    QString m_program;
    QProcessEnvironment m_environment;
    struct Started
    {
        std::shared_ptr<QProcess> process;
        qint64 group = 0;
    };
    QList<Started> m_processes;
};
