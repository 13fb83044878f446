// Test program: claims the single instance under the key given as argument, prints the outcome and, as the
// first copy, keeps running until its input ends or it is killed. As another user it can also take what the client
// uses:
// "--hold-lock PATH" holds a lock file, "--hold-segment KEY" owns a shared segment, "--hold-semaphore KEY" holds
// the semaphore a segment under KEY locks with at 0, open to everyone; all until its input ends.
#include "singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <cstdio>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>

// Qt makes the semaphore 0600 with its key file in the temporary folder; an attacker opens both to all.
static bool openToEveryone(const QString &keyFile)
{
    const QByteArray path = QFile::encodeName(keyFile);
    const int id = ::semget(::ftok(path.constData(), 'Q'), 1, 0);
    struct semid_ds info;
    if (id < 0 || ::semctl(id, 0, IPC_STAT, &info) != 0)
        return false;
    info.sem_perm.mode = 0666;
    return ::semctl(id, 0, IPC_SET, &info) == 0 && ::chmod(path.constData(), 0666) == 0;
}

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
    if (argument == "--hold-semaphore") {
        QSystemSemaphore semaphore(QString::fromLocal8Bit(argv[2]), 0, QSystemSemaphore::Create);
        const QDir temp(QDir::tempPath());
        const QStringList keyFiles = temp.entryList({"qipc_systemsem_*"}, QDir::Files);
        const bool held = semaphore.error() == QSystemSemaphore::NoError && keyFiles.size() == 1
                          && openToEveryone(temp.filePath(keyFiles.first()));
        return holdUntilInputEnds(held ? "holding" : "not held");
    }
    SingleInstance instance(argument);
    switch (instance.claim()) {
    case SingleInstance::Outcome::First:
        return holdUntilInputEnds("first");
    case SingleInstance::Outcome::AnotherRuns:
        std::printf("another\n");
        return 0;
    }
    return 1;
}
