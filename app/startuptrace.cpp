#include "startuptrace.h"

#include "logging.h"

#include <QFile>

#include <ctime>
#include <unistd.h>

namespace StartupTrace {

namespace {

// The process's start in seconds since boot, from field 22 of /proc/self/stat; 0 when unreadable.
double startSecondsSinceBoot()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces and parentheses; the fields after it are counted from its last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    constexpr int startTimeAfterName = 22 - 3;
    if (fields.size() <= startTimeAfterName)
        return 0;
    return fields[startTimeAfterName].toDouble() / double(sysconf(_SC_CLK_TCK));
}

} // namespace

double msSinceProcessStart()
{
    static const double start = startSecondsSinceBoot();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - start) * 1000.0;
}

void mark(const char *milestone)
{
    if (lcStartup().isDebugEnabled())
        qCDebug(lcStartup).noquote() << milestone << "at" << qRound(msSinceProcessStart()) << "ms";
}

} // namespace StartupTrace
