// Test program: claims the single instance under the key given as argument, prints the outcome and, as the
// first copy, keeps running until it is killed. As another user it can also take what the client uses:
// "--hold-lock PATH" holds a lock file, "--hold-segment KEY" owns a shared segment, both until its input ends.
#include "singleinstance.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QSharedMemory>
#include <cstdio>

static int holdUntilInputEnds(bool taken)
{
    std::printf(taken ? "holding\n" : "not held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString argument = QString::fromLocal8Bit(argv[1]);
    if (argument == "--hold-lock") {
        QLockFile lock(QString::fromLocal8Bit(argv[2]));
        return holdUntilInputEnds(lock.tryLock(0));
    }
    if (argument == "--hold-segment") {
        QSharedMemory segment(QString::fromLocal8Bit(argv[2]));
        return holdUntilInputEnds(segment.create(1));
    }
    SingleInstance instance(argument);
    switch (instance.claim()) {
    case SingleInstance::Outcome::First:
        std::printf("first\n");
        std::fflush(stdout);
        return app.exec();
    case SingleInstance::Outcome::AnotherRuns:
        std::printf("another\n");
        return 0;
    case SingleInstance::Outcome::Failed:
        std::printf("failed\n");
        return 0;
    }
    return 1;
}
