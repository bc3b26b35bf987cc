// SPDX-License-Identifier: MIT
#include "app/ui/termination_signals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace ryvorn {

namespace {

// A global, because the signal handler cannot reach the object: the handler writes into end 0 and
// the notifier reads end 1; -1 means no pair exists.
int SignalPipe[2] = {-1, -1};
constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};

// Runs as the signal handler, so it only calls write and restores errno for the interrupted code;
// a failed write loses that signal.
void WriteSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent) {
    // Without the pair no handler is installed, so the signals keep their default action;
    // SOCK_CLOEXEC keeps both ends out of child processes.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0) return;
    Notifier_ = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, this);
    connect(Notifier_, &QSocketNotifier::activated, this, &TTerminationSignals::Read);
    struct sigaction action {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted by these signals resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : Handled) ::sigaction(signal, &action, nullptr);
}

TTerminationSignals::~TTerminationSignals() {
    // The default actions come back before the pair is closed, so a late signal never writes into
    // a closed descriptor.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : Handled) ::sigaction(signal, &action, nullptr);
    if (SignalPipe[0] >= 0) {
        ::close(SignalPipe[0]);
        ::close(SignalPipe[1]);
        SignalPipe[0] = SignalPipe[1] = -1;
    }
}

void TTerminationSignals::Read() {
    unsigned char byte = 0;
    // Reads one byte per activation.
    if (::read(SignalPipe[1], &byte, 1) != 1) return;
    if (OnSignal) OnSignal(byte);
}

}  // namespace ryvorn
