// SIGINT and SIGTERM ask the run to stop after the block in progress, and a second one ends
// the program at once (a conversion blocked on a pipe that nobody drains never reaches the
// end of its block). SIGPIPE is ignored, so that a closed standard output ends the log,
// never the conversion.
#pragma once

#include <csignal>

namespace cli_signals {

void Install();
// The number of the first stop signal received, 0 while none came. The form reads it
// through its stop request.
const volatile std::sig_atomic_t* StopRequest();
inline int Received() { return *StopRequest(); }
// How many stop signals came.
int Count();
// For a process that hands the signals on to its children: a second one does not end it.
void HandOnOnly(bool handOn);
// The exit status of a run that a signal stopped: 128 + its number.
inline int ExitStatusOf(int signal) { return 128 + signal; }

}  // namespace cli_signals
