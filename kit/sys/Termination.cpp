// Termination signals through a flag and a pipe that is written once and never read, so that every loop
// that looks after the signal has arrived still finds it. See Termination.h.
#include "kit/sys/Termination.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kit::sys {

namespace {

volatile std::sig_atomic_t sSignal = 0;
int sPipe[2] = {-1, -1};

void onTerminationSignal(int signal) {
    if (sSignal != 0) {
        // Asked twice: the viewer insists, so the default action ends the process now.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    sSignal = signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(sPipe[1], &byte, 1);
}

} // namespace

void watchTerminationSignals() {
    if (sPipe[0] != -1 || ::pipe2(sPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int terminationSignal() {
    return sSignal;
}

int terminationFd() {
    return sPipe[0];
}

int terminationExitCode() {
    return 128 + sSignal;
}

} // namespace kit::sys
