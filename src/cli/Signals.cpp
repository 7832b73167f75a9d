#include "Signals.h"

namespace cli_signals {

namespace {

volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t count = 0;
volatile std::sig_atomic_t handOnOnly = 0;

extern "C" void OnStopSignal(int signal) {
    if (stopSignal == 0) stopSignal = signal;
    count = count + 1;  // the handler blocks both signals, so it never runs twice at once
    if (count > 1 && handOnOnly == 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);  // delivered, and fatal, once the handler returns
    }
}

}  // namespace

void Install() {
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaddset(&stop.sa_mask, SIGINT);
    sigaddset(&stop.sa_mask, SIGTERM);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit is a write error like a full disk, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

const volatile std::sig_atomic_t* StopRequest() { return &stopSignal; }

int Count() { return count; }

void HandOnOnly(bool handOn) { handOnOnly = handOn ? 1 : 0; }

}  // namespace cli_signals
