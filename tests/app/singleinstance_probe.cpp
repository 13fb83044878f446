// Test program: claims the single instance under the key given as argument, prints the outcome and, as the
// first copy, keeps running until it is killed.
#include "singleinstance.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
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
