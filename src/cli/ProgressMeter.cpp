#include "ProgressMeter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace {

constexpr int kBarWidth = 40;
// "[" bar "] 100%"
constexpr int kLineWidth = kBarWidth + 7;

void WriteAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(2, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

ProgressMeter::ProgressMeter(bool enabled) : active_(enabled && ::isatty(2) == 1) {}

void ProgressMeter::Show(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (!active_ || (drawn_ && percent == last_)) return;
    last_ = percent;
    drawn_ = true;
    const int filled = percent * kBarWidth / 100;
    char tail[8];
    std::snprintf(tail, sizeof tail, "] %3d%%", percent);
    WriteAll("\r[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + tail);
}

void ProgressMeter::Clear() {
    if (!drawn_) return;
    drawn_ = false;
    // Blanks rather than an erase sequence: any terminal understands them.
    WriteAll("\r" + std::string(kLineWidth, ' ') + "\r");
}
