// Test program: switches auto-start on or off for itself (argument "on" or "off") and prints what
// setAutoRun returned and what isAutoRunEnabled says afterwards, e.g. "written 1 enabled 1".
#include "autorun.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool on = argc > 1 && std::strcmp(argv[1], "on") == 0;
    const bool written = setAutoRun(on);
    std::printf("written %d enabled %d\n", int(written), int(isAutoRunEnabled()));
    return 0;
}
