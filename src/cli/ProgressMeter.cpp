#include "ProgressMeter.h"

#include <unistd.h>

#include <cstdio>
#include <string>

ProgressMeter::ProgressMeter(bool enabled) : active_(enabled && ::isatty(2) == 1) {}

ProgressMeter::~ProgressMeter() {
    if (drawn_) std::fputc('\n', stderr);
}

void ProgressMeter::Show(int percent) {
    if (!active_ || percent == last_) return;
    last_ = percent;
    drawn_ = true;
    const int filled = percent * 40 / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
                 std::string(40 - filled, ' ').c_str(), percent);
    std::fflush(stderr);
}
