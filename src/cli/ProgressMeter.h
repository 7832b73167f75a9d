// A progress line on a terminal's standard error. For one input: a bar, the percentage, the
// time converted of the input's total, the time since the conversion began and the time it
// still needs, and its speed as a multiple of real time. For a batch, the whole job: the
// inputs ended of all, a bar and the percentage of the inputs' bytes, those bytes done of
// their total, the time since the batch began and the time the rest needs, and the speed of
// all its conversions together. It is drawn on a line of its own: whoever prints a line on
// the terminal clears it first (Clear), and the next Show draws it again.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// Where a conversion stands.
struct ProgressFacts {
    int percent = 0;
    double doneSeconds = 0;   // of the input, converted so far
    double totalSeconds = 0;  // of the input the run converts; 0 when not known (a stream)
    int64_t totalBytes = -1;  // of the input's samples the run reads; -1 when not known
};

// Where a batch stands (JobProgress.h).
struct JobFacts {
    size_t inputsEnded = 0, inputs = 0;
    double doneBytes = 0;   // of the inputs' files, by the share of each converted so far
    double totalBytes = 0;  // of the files, less what no conversion read of those ended
    double seconds = 0;     // of audio, converted so far by all the inputs' conversions
};

class ProgressMeter {
public:
    using Clock = std::chrono::steady_clock;

    // Draws only when standard error is a terminal and `enabled` is set.
    explicit ProgressMeter(bool enabled);
    ~ProgressMeter() { Clear(); }
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    bool Active() const { return active_; }
    // A conversion of one input begins now: its elapsed time counts from here.
    void Start();
    void Show(const ProgressFacts& facts);
    // The line of a batch, `elapsed` seconds after it began.
    void ShowJob(const JobFacts& facts, double elapsed);
    // Erases the line, if drawn, and leaves the cursor at the start of its line.
    void Clear();

    // The line for `facts`, `elapsed` seconds after the start: what Show draws.
    static std::string Line(const ProgressFacts& facts, double elapsed);
    // ... and what ShowJob draws.
    static std::string JobLine(const JobFacts& facts, double elapsed);

private:
    // Draws `line` unless what it shows changed too little to be worth redrawing: the
    // same `state` (what it counts) in the same second.
    void Draw(const std::string& line, long state, double elapsed);

    bool active_;
    size_t drawnWidth_ = 0;  // the columns the drawn line takes, 0 when none is drawn
    long lastState_ = -1;
    long lastSecond_ = -1;
    Clock::time_point start_ = Clock::now();
};
