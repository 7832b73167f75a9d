// A progress line on a terminal's standard error: a bar, the percentage, the time converted
// of the input's total, the time since the conversion began and the time it still needs,
// and its speed as a multiple of real time; in a batch, which input of how many it is. It
// is drawn on a line of its own: whoever prints a line on the terminal clears it first
// (Clear), and the next Show draws it again.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// Where a conversion stands.
struct ProgressFacts {
    int percent = 0;
    double doneSeconds = 0;   // of the input, converted so far
    double totalSeconds = 0;  // of the input the run converts; 0 when not known (a stream)
};

class ProgressMeter {
public:
    using Clock = std::chrono::steady_clock;

    // Draws only when standard error is a terminal and `enabled` is set.
    explicit ProgressMeter(bool enabled);
    ~ProgressMeter() { Clear(); }
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    // A conversion begins now: its elapsed time counts from here. `input` of `inputs` (from
    // 1) is shown when there are several.
    void Start(size_t input, size_t inputs);
    void Show(const ProgressFacts& facts);
    // Erases the line, if drawn, and leaves the cursor at the start of its line.
    void Clear();

    // The line for `facts`, `elapsed` seconds after the start: what Show draws.
    static std::string Line(const ProgressFacts& facts, double elapsed, size_t input,
                            size_t inputs);

private:
    bool active_;
    size_t drawnWidth_ = 0;  // the columns the drawn line takes, 0 when none is drawn
    int lastPercent_ = -1;
    long lastSecond_ = -1;
    Clock::time_point start_ = Clock::now();
    size_t input_ = 0, inputs_ = 0;
};
