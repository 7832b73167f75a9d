// A progress bar on a terminal's standard error.
#pragma once

class ProgressMeter {
public:
    // Draws only when standard error is a terminal and `enabled` is set.
    explicit ProgressMeter(bool enabled);
    ~ProgressMeter();
    void Show(int percent);

private:
    bool active_;
    bool drawn_ = false;
    int last_ = -1;
};
