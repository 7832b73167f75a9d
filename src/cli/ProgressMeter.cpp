#include "ProgressMeter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "run/FileIo.h"

namespace {

constexpr int kBarWidth = 16;

// A progress line that does not reach the terminal is no fault of the run.
void Draw(const std::string& text) { (void)WriteFully(2, text.data(), text.size()); }

// mm:ss, with as many minutes as it takes.
std::string MinutesSeconds(double seconds) {
    const long whole = std::lround(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

ProgressMeter::ProgressMeter(bool enabled) : active_(enabled && ::isatty(2) == 1) {}

void ProgressMeter::Start(size_t input, size_t inputs) {
    start_ = Clock::now();
    input_ = input;
    inputs_ = inputs;
    lastPercent_ = -1;
    lastSecond_ = -1;
}

std::string ProgressMeter::Line(const ProgressFacts& facts, double elapsed, size_t input,
                                size_t inputs) {
    const int percent = std::clamp(facts.percent, 0, 100);
    std::string line;
    if (inputs > 1)
        line.append(std::to_string(input)).append("/").append(std::to_string(inputs)) += ' ';
    const int filled = percent * kBarWidth / 100;
    char number[64];
    std::snprintf(number, sizeof number, "] %3d%% ", percent);
    line += '[';
    line.append(filled, '#').append(kBarWidth - filled, ' ').append(number);
    line += MinutesSeconds(facts.doneSeconds);
    if (facts.totalSeconds > 0) line.append(" of ").append(MinutesSeconds(facts.totalSeconds));
    line.append(" elapsed ").append(MinutesSeconds(elapsed));
    // What is left goes at the speed so far; nothing is known before the first block.
    if (facts.totalSeconds > 0 && facts.doneSeconds > 0) {
        const double left = elapsed * (facts.totalSeconds - facts.doneSeconds) / facts.doneSeconds;
        line.append(" left ").append(MinutesSeconds(left));
    }
    if (elapsed > 0 && facts.doneSeconds > 0) {
        const double speed = facts.doneSeconds / elapsed;
        std::snprintf(number, sizeof number, speed < 10 ? " %.1fx" : " %.0fx", speed);
        line += number;
    }
    return line;
}

void ProgressMeter::Show(const ProgressFacts& facts) {
    if (!active_) return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    // Drawn when the percentage or the elapsed second changes: a fast run's blocks come
    // far more often than a terminal is worth redrawing.
    const auto second = static_cast<long>(elapsed);
    if (drawnWidth_ > 0 && facts.percent == lastPercent_ && second == lastSecond_) return;
    lastPercent_ = facts.percent;
    lastSecond_ = second;
    const std::string line = Line(facts, elapsed, input_, inputs_);
    // Blanks over what a longer line before left, rather than an erase sequence: any
    // terminal understands them.
    const std::string rest(drawnWidth_ > line.size() ? drawnWidth_ - line.size() : 0, ' ');
    Draw(std::string("\r").append(line).append(rest));
    drawnWidth_ = std::max<size_t>(line.size(), 1);
}

void ProgressMeter::Clear() {
    if (drawnWidth_ == 0) return;
    std::string blank(drawnWidth_ + 2, ' ');
    blank.front() = blank.back() = '\r';
    Draw(blank);
    drawnWidth_ = 0;
}
