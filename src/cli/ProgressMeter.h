// A progress bar on a terminal's standard error. It is drawn on a line of its own: whoever
// prints a line on the terminal clears it first (Clear), and the next Show draws it again.
#pragma once

class ProgressMeter {
public:
    // Draws only when standard error is a terminal and `enabled` is set.
    explicit ProgressMeter(bool enabled);
    ~ProgressMeter() { Clear(); }
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    void Show(int percent);
    // Erases the bar, if drawn, and leaves the cursor at the start of its line.
    void Clear();

private:
    bool active_;
    bool drawn_ = false;
    int last_ = -1;
};
