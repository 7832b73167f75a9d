// Where s32conv-cli writes: the window's log (standard output, or standard error while
// standard output carries the WAV), its own lines on standard error ("s32conv-cli: ..."),
// and the progress line, which every other line clears first so that none shares its line.
// A standard output that was closed ends the log only: the run goes on. A job of a batch
// that runs alongside others writes into a capture instead, printed when its turn comes. On
// a terminal, control bytes in what is printed (a chunk id or a file name holds any byte)
// show as '?', so that the file cannot move the cursor or clear the screen; a pipe or a
// file gets the bytes as they are.
#pragma once

#include <cstddef>
#include <string>

#include "ProgressMeter.h"

class Console {
public:
    // What a captured console was given for standard output and for standard error.
    struct Capture {
        std::string out, err;
    };

    // `quiet`: no log and no progress bar. `logToStderr`: the log goes to standard error.
    Console(bool quiet, bool logToStderr);
    // Keeps everything in `capture` instead, with no progress bar: the log goes to `out`.
    Console(bool quiet, Capture& capture);

    bool Quiet() const { return quiet_; }
    // One line of the window's log.
    void Log(const std::string& line);
    // "s32conv-cli: `message`" on standard error, also when quiet.
    void Say(const std::string& message);
    // The progress line: a conversion of input `input` of `inputs` begins, and where it is.
    void StartProgress(size_t input, size_t inputs) { meter_.Start(input, inputs); }
    void Progress(const ProgressFacts& facts) { meter_.Show(facts); }
    // Text as it is, on standard output (`fd` 1, the log's rules) or standard error (2).
    void Put(int fd, const std::string& text);

private:
    bool Write(int fd, const std::string& text);
    bool terminal_[3] = {};  // by descriptor: 1 and 2

    bool quiet_;
    Capture* capture_ = nullptr;
    int logFd_;
    bool stdoutOpen_ = true;
    ProgressMeter meter_;
};
