// The temporary files that runs in progress have created and not yet named or removed, and
// the outputs that hold blocks reserved past their end, kept where a signal handler reaches
// them: a program that ends at once (on SIGQUIT, or a second stop signal) removes the
// former and gives back the reservations first, so that it leaves no half-made file and
// no hidden allocation behind.
#pragma once

#include <cstdint>
#include <string>

namespace temporary_files {

// Registers the existing file `path`; returns its slot, or -1 when every slot is taken (the
// file is then left behind by an ending at once, as by a kill).
int Register(const std::string& path);
// The file of `slot` is no longer a temporary of this run. Called before a rename that can
// put another file under its name (an exchange), and after one that cannot; -1 is ignored.
void Forget(int slot);
// Registers the open output `fd`, which may hold reserved blocks past `end`, where its
// writes end; its slot, or -1 when every slot is taken.
int RegisterReservation(int fd, int64_t end);
// The output of `slot` is about to be written up to `end` (before the write, so that an
// ending at once cuts no block the header may already describe); -1 is ignored.
void ReservationWritesUpTo(int slot, int64_t end);
// True once an ending at once has given back the reservation of `slot`: the output reserves
// nothing more, and what it reserved meanwhile it gives back itself.
bool ReservationGivenBack(int slot);
// Before the output of `slot` is closed; -1 is ignored.
void ForgetReservation(int slot);
// Removes every registered file, and truncates every registered output to the end of its
// writes, which gives back its reservation and leaves at most the block being written past
// what its header says, as a kill would. Async-signal-safe; for a program that ends right
// after it.
void RemoveAll();

}  // namespace temporary_files
