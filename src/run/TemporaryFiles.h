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
// Registers the open output `fd`, which may hold reserved blocks past `end`, where the
// sizes in its header end; its slot, or -1 when every slot is taken.
int RegisterReservation(int fd, int64_t end);
// Brackets the writing of one block (its samples and its header) to the output of `slot`:
// an ending at once cuts the file only between blocks, so that it never cuts what the
// header describes. False when the program is ending at once: nothing more is written.
// -1 is ignored.
bool BeginReservedWrite(int slot);
// The block is written, and the header's sizes end at `end`.
void EndReservedWrite(int slot, int64_t end);
// Before the output of `slot` is closed; -1 is ignored.
void ForgetReservation(int slot);
// True once RemoveAll has begun: no output takes a name or writes a block after it.
bool EndingAtOnce();
// Removes every registered file, and truncates every registered output to the end its
// header describes, which gives back its reservation (an output whose block does not end
// within a moment keeps it, as after a kill). Async-signal-safe; for a program that ends
// right after it: nothing is written or named once it has begun.
void RemoveAll();

}  // namespace temporary_files
