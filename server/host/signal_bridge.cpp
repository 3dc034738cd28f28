/*
 * Brings Unix signals into Qt's event loop. The handler writes the signal number as one byte into
 * a socket pair, and the notifier at the other end wakes Read_Signal, which emits the matching Qt
 * signal. The pair is static and stays open when a bridge ends, so a later bridge uses it again.
 */
#include "signal_bridge.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signal_fds[2] = {-1, -1};

// Only async-signal-safe calls such as write() are allowed here; emitting a Qt signal is not.
void On_Signal(int sig)
{
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(signal_fds[0], &b, 1);
}

void Install(int sig, void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}
}  // namespace

TSignal_Bridge::TSignal_Bridge(QObject* parent) : QObject(parent)
{
    // The pair has to exist before the handlers are installed below, because they write to it.
    if (signal_fds[0] < 0) ::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_fds);
    notifier_ = std::make_unique<QSocketNotifier>(signal_fds[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TSignal_Bridge::Read_Signal);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2}) Install(sig, On_Signal);
}

TSignal_Bridge::~TSignal_Bridge()
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2}) Install(sig, SIG_DFL);
}

void TSignal_Bridge::Read_Signal()
{
    unsigned char b = 0;
    // Takes one byte per activation; while more are waiting, the notifier fires again, so two
    // signals give two calls.
    if (::read(signal_fds[1], &b, 1) != 1) return;
    switch (b) {
    case SIGTERM:
    case SIGINT:
    case SIGHUP: emit Stop_Requested(); break;
    case SIGUSR1: emit Pause_Requested(); break;
    case SIGUSR2: emit Continue_Requested(); break;
    default: break;
    }
}
