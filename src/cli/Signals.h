// How s32conv-cli meets signals. SIGINT, SIGTERM and SIGHUP (the terminal went away) ask
// the run to stop after the block in progress; a second one of them ends the program at
// once (a conversion blocked on a pipe that nobody drains never reaches the end of its
// block). SIGQUIT ends it at once with exit status 131: every block written so far is
// described by its output's header already. Ending at once removes the temporary files of
// outputs that have no name yet. SIGPIPE is ignored, so that a closed standard output ends
// the log, never the conversion. Ctrl-Z (SIGTSTP) keeps its default: the whole program, every
// job in it, stops until SIGCONT.
//
// The jobs run on threads of their own, and the stop signals go to them, not to the main
// thread: the thread that converts sees the stop before its next block, as it would in a
// program of one thread. An interrupted call is resumed, so that a block that is coming in
// is still read to its end; the main thread then wakes every job that stays blocked in a
// read or a write (a stalled pipe) with a signal of its own that resumes nothing, and the
// job's reads give up once a stop was requested.
#pragma once

#include <pthread.h>

#include <atomic>
#include <csignal>

namespace cli_signals {

// Installs the handlers; before any thread is started.
void Install();
// The number of the first stop signal received, 0 while none came. The form reads it
// through its stop request. An atomic, not a volatile: the handler runs on one thread and
// every job reads it on its own.
const std::atomic<int>* StopRequest();
inline int Received() { return StopRequest()->load(); }
// The exit status of a run that a signal stopped: 128 + its number.
inline int ExitStatusOf(int signal) { return 128 + signal; }

// A descriptor that becomes readable when a stop signal came, or when Notify was called: the
// main thread waits on it. Drain empties it.
int WakeFd();
void Notify();
void Drain();

// Keeps the stop signals away from the calling thread for the guard's life (they wait for a
// thread that takes them), or lets them in. Threads inherit the mask they are started with.
class StopSignalsElsewhere {
public:
    StopSignalsElsewhere();
    ~StopSignalsElsewhere();
    StopSignalsElsewhere(const StopSignalsElsewhere&) = delete;
    StopSignalsElsewhere& operator=(const StopSignalsElsewhere&) = delete;

protected:
    explicit StopSignalsElsewhere(int how);

private:
    sigset_t before_;
};

class StopSignalsHere : public StopSignalsElsewhere {
public:
    StopSignalsHere();
};

// Interrupts the system call that `thread` is blocked in, if any (with EINTR).
void Wake(pthread_t thread);

}  // namespace cli_signals
