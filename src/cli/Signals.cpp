#include "Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "run/TemporaryFiles.h"

namespace cli_signals {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kQuitExitStatus = 128 + SIGQUIT;

// Lock-free, so that the handler may touch them.
std::atomic<int> stopSignal{0};
std::atomic<int> count{0};
static_assert(std::atomic<int>::is_always_lock_free);
int wakePipe[2] = {-1, -1};

// The signal that interrupts a job's blocked call: one nobody else sends.
int WakeSignal() { return SIGRTMIN; }

void WriteWake() {
    const int saved = errno;
    const char byte = 1;
    (void)!::write(wakePipe[1], &byte, 1);  // a full pipe already wakes the reader
    errno = saved;
}

extern "C" void OnStopSignal(int signal) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
    if (count.fetch_add(1) > 0) {
        temporary_files::RemoveAll();
        std::signal(signal, SIG_DFL);
        std::raise(signal);  // delivered, and fatal, once the handler returns
    }
    WriteWake();
}

extern "C" void OnQuit(int) {
    temporary_files::RemoveAll();
    ::_exit(kQuitExitStatus);
}

extern "C" void OnWake(int) {}

void Handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int stop : kStopSignals) sigaddset(&action.sa_mask, stop);
    sigaddset(&action.sa_mask, SIGQUIT);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void Install() {
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    // A block that is coming in when the stop comes is read to its end; a call that stays
    // blocked is ended by the wake-up, which resumes nothing.
    for (int stop : kStopSignals) Handle(stop, OnStopSignal, SA_RESTART);
    Handle(SIGQUIT, OnQuit, 0);
    Handle(WakeSignal(), OnWake, 0);
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit is a write error like a full disk, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

const std::atomic<int>* StopRequest() { return &stopSignal; }

int WakeFd() { return wakePipe[0]; }

void Notify() { WriteWake(); }

void Drain() {
    char buffer[256];
    while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

StopSignalsElsewhere::StopSignalsElsewhere() : StopSignalsElsewhere(SIG_BLOCK) {}

StopSignalsElsewhere::StopSignalsElsewhere(int how) {
    sigset_t stops;
    sigemptyset(&stops);
    for (int stop : kStopSignals) sigaddset(&stops, stop);
    pthread_sigmask(how, &stops, &before_);
}

StopSignalsElsewhere::~StopSignalsElsewhere() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

StopSignalsHere::StopSignalsHere() : StopSignalsElsewhere(SIG_UNBLOCK) {}

void Wake(pthread_t thread) { pthread_kill(thread, WakeSignal()); }

}  // namespace cli_signals
