// Test program: claims the single instance under the key given as argument, prints the outcome and, as the
// first copy, keeps running until its input ends or it is killed, printing "show requested" for each request
// a later start sends. "--full-disk KEY" claims as on a full disk: files can be made, nothing can be written
// into them. As another user it can also take names the client might use: "--hold-lock PATH" holds a lock
// file, "--hold-socket NAME" listens on a local socket open to everyone (a bare name is put in the temporary
// folder); both until its input ends.
#include "singleinstance.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLockFile>
#include <QSocketNotifier>
#include <cstdio>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

static void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

static int runUntilInputEnds(const char *line)
{
    say(line);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, qApp, [] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

// Writing past the limit fails with EFBIG, as on a full disk with ENOSPC, instead of ending the program.
static void fillTheDisk()
{
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString argument = QString::fromLocal8Bit(argv[1]);
    if (argument == "--hold-lock") {
        QLockFile lock(QString::fromLocal8Bit(argv[2]));
        return runUntilInputEnds(lock.tryLock(0) ? "holding" : "not held");
    }
    if (argument == "--hold-socket") {
        QLocalServer server;
        server.setSocketOptions(QLocalServer::WorldAccessOption);
        return runUntilInputEnds(server.listen(QString::fromLocal8Bit(argv[2])) ? "holding" : "not held");
    }
    if (argument == "--full-disk") {
        fillTheDisk();
        argument = QString::fromLocal8Bit(argv[2]);
    }
    SingleInstance instance(argument);
    QObject::connect(&instance, &SingleInstance::showRequested, [] { say("show requested"); });
    switch (instance.claim()) {
    case SingleInstance::Outcome::First:
        return runUntilInputEnds("first");
    case SingleInstance::Outcome::AnotherRuns:
        say("another");
        return 0;
    }
    return 1;
}
