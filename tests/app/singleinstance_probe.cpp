// Test program: claims the single instance under the key given as argument, prints the outcome and, as the
// first copy, keeps running until its input ends or it is killed. As another user it can also take what the client
// uses:
// "--hold-lock PATH" holds a lock file, "--hold-segment KEY" owns a shared segment, both until its input ends.
#include "singleinstance.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QSharedMemory>
#include <cstdio>

static int holdUntilInputEnds(const char *line)
{
    std::printf("%s\n", line);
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
        return holdUntilInputEnds(lock.tryLock(0) ? "holding" : "not held");
    }
    if (argument == "--hold-segment") {
        QSharedMemory segment(QString::fromLocal8Bit(argv[2]));
        return holdUntilInputEnds(segment.create(1) ? "holding" : "not held");
    }
    SingleInstance instance(argument);
    switch (instance.claim()) {
    case SingleInstance::Outcome::First:
        return holdUntilInputEnds("first");
    case SingleInstance::Outcome::AnotherRuns:
        std::printf("another\n");
        return 0;
    case SingleInstance::Outcome::Failed:
        std::printf("failed\n");
        return 0;
    }
    return 1;
}
