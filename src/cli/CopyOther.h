// --copy-other: the files of a folder INPUT that are no audio (cover art, cue sheets) are
// copied into the tree under -d, durably, and never over an existing file without -y.
#pragma once

#include <string>

// Copies `from` to `to` through a hidden temporary file beside `to`, flushed to the device,
// which then takes the name: with `replace` in place of a file there, otherwise only where
// no file is (an existing one is kept). The folder is flushed after. "" or the line that
// says why nothing was copied; no temporary file stays either way.
// The copy has the modification time of `from`.
std::string CopyDurably(const std::string& from, const std::string& to, bool replace);

// Whether `to` is a copy of `from` as it is now: a file of the same size and modification
// time (what --update skips).
bool CopyUpToDate(const std::string& from, const std::string& to);
