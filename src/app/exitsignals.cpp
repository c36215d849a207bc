// The signals that end the program: a pipe the handler writes to and the GUI thread reads.
#include "app/exitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int s_pipe[2] = {-1, -1};

// Only what is safe in a signal handler: one byte to the pipe.
extern "C" void onExitSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void installExitSignals()
{
    if (s_pipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("the close on SIGTERM is not set up: %s", std::strerror(errno));
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        unsigned char byte = 0;
        int signal = 0;
        while (::read(s_pipe[0], &byte, 1) == 1)
            signal = byte;
        if (signal == 0)
            return;
        qWarning("signal %d (%s): the program closes", signal, strsignal(signal));
        // Every event loop ends, a dialog's too; runApplication's exit path follows.
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}
