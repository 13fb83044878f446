/*
 * Turns the signals into an ordinary exit of the event loop by way of a socket pair: the handler
 * writes the signal's number into one end, and a notifier on the other reads it from within the
 * loop, where Qt may be called.
 */
#include "terminationsignals.h"

#include "logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write to a descriptor; the event loop reads the signal's number from the other end.
int signalWriteEnd = -1;

void forwardSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
}

} // namespace

void quitOnTerminationSignals(QCoreApplication &application)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        qCWarning(lcApp) << "termination signals end the program at once: no socket pair";
        return;
    }
    // Set before the handlers are installed below, so that no signal finds the descriptor still at
    // -1.
    signalWriteEnd = ends[0];
    auto *notifier = new QSocketNotifier(ends[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [readEnd = ends[1]] {
        unsigned char number = 0;
        if (::read(readEnd, &number, 1) != 1)
            return;
        qCInfo(lcApp) << "ending on signal" << number;
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    // System calls that one of these signals interrupts are restarted where the system allows it,
    // instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(number, &action, nullptr);
}
