// Where s32conv-cli writes: the window's log when it is asked for (standard output, or
// standard error while standard output carries the WAV), its own lines on standard error
// ("s32conv-cli: ..."), and the progress line, which every other line clears first so that
// none shares its line. The reasons for refusals and failures are always printed; -q leaves
// out the rest of standard error (warnings, the summary, the progress line). A standard
// output that was closed ends the log only: the run goes on. A job of a batch that runs
// alongside others writes into a capture instead, printed when its turn comes. On a
// terminal, control bytes in what is printed (a chunk id or a file name holds any byte)
// show as '?', so that the file cannot move the cursor or clear the screen; a pipe or a
// file gets the bytes as they are.
#pragma once

#include <cstddef>
#include <string>

#include "JobProgress.h"
#include "ProgressMeter.h"

// What a console prints besides the reasons.
struct ConsoleShows {
    bool log = false;          // the window's log
    bool logToStderr = false;  // ... on standard error
    bool notes = true;         // warnings, the summary, the progress line, the start-up warning
};

class Console {
public:
    // What a captured console was given for standard output and for standard error.
    struct Capture {
        std::string out, err;
    };

    explicit Console(const ConsoleShows& shows);
    // Keeps everything in `capture` instead, with no progress bar: the log goes to `out`.
    Console(const ConsoleShows& shows, Capture& capture);

    bool Logs() const { return shows_.log; }
    bool Notes() const { return shows_.notes; }
    // One line of the window's log.
    void Log(const std::string& line);
    // "s32conv-cli: `message`" on standard error: a reason, printed also with -q.
    void Say(const std::string& message);
    // The same for a warning or the summary, which -q leaves out.
    void Note(const std::string& message);

    // In a batch the progress line is the whole job's, which `job` tallies: this console
    // passes its conversions' progress on, and draws the job's line if it draws at all.
    void FollowJob(JobProgress& job) { job_ = &job; }
    // The progress line: a conversion of input `input` of `inputs` (from 1) begins, and
    // where it is.
    void StartProgress(size_t input, size_t inputs);
    void Progress(const ProgressFacts& facts);
    // Draws the job's line as it stands now (a batch).
    void ShowJob();
    // Text as it is, on standard output (`fd` 1, the log's rules) or standard error (2).
    void Put(int fd, const std::string& text);

private:
    bool Write(int fd, const std::string& text);
    bool terminal_[3] = {};  // by descriptor: 1 and 2

    const ConsoleShows shows_;
    Capture* capture_ = nullptr;
    int logFd_;
    bool stdoutOpen_ = true;
    JobProgress* job_ = nullptr;
    size_t input_ = 0;  // the index of the input whose conversion runs
    ProgressMeter meter_;
};
