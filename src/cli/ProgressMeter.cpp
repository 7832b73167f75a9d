#include "ProgressMeter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "run/FileIo.h"

namespace {

constexpr int kBarWidth = 16;

// A progress line that does not reach the terminal is no fault of the run.
void Write(const std::string& text) { (void)WriteFully(2, text.data(), text.size()); }

// mm:ss, with as many minutes as it takes.
std::string MinutesSeconds(double seconds) {
    const long whole = std::lround(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
    return text;
}

// "[####            ]  25% ": the bar and the percentage.
std::string Bar(int percent) {
    percent = std::clamp(percent, 0, 100);
    const int filled = percent * kBarWidth / 100;
    char number[16];
    std::snprintf(number, sizeof number, "] %3d%% ", percent);
    std::string bar = "[";
    return bar.append(filled, '#').append(kBarWidth - filled, ' ').append(number);
}

// Of the bytes; a batch whose inputs all ended without any to convert is done too.
int JobPercent(const JobFacts& facts) {
    if (facts.totalBytes <= 0) return facts.inputsEnded == facts.inputs ? 100 : 0;
    return static_cast<int>(std::clamp(100 * facts.doneBytes / facts.totalBytes, 0.0, 100.0));
}

// " 61x": `seconds` of audio converted in `elapsed` seconds, as a multiple of real time;
// nothing before there is a speed to say.
std::string Speed(double seconds, double elapsed) {
    if (elapsed <= 0 || seconds <= 0) return "";
    const double speed = seconds / elapsed;
    char text[32];
    std::snprintf(text, sizeof text, speed < 10 ? " %.1fx" : " %.0fx", speed);
    return text;
}

// `bytes` in decimal units with three digits: "512 B", "1.15 MB", "34.6 GB", "346 GB".
std::string Size(double bytes) {
    static const char* const kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB"};
    size_t unit = 0;
    bytes = std::max(0.0, bytes);
    // Rounded as it will be printed: 999.6 kB is "1.00 MB".
    while (unit + 1 < std::size(kUnits) && std::round(bytes) >= 999.5) {
        bytes /= 1000;
        ++unit;
    }
    char text[32];
    const char* format = unit == 0 || bytes >= 99.95 ? "%.0f %s"
                         : bytes >= 9.995            ? "%.1f %s"
                                                     : "%.2f %s";
    std::snprintf(text, sizeof text, format, bytes, kUnits[unit]);
    return text;
}

}  // namespace

ProgressMeter::ProgressMeter(bool enabled) : active_(enabled && ::isatty(2) == 1) {}

void ProgressMeter::Start() {
    start_ = Clock::now();
    lastState_ = -1;
    lastSecond_ = -1;
}

std::string ProgressMeter::Line(const ProgressFacts& facts, double elapsed) {
    std::string line = Bar(facts.percent);
    line += MinutesSeconds(facts.doneSeconds);
    if (facts.totalSeconds > 0) line.append(" of ").append(MinutesSeconds(facts.totalSeconds));
    line.append(" elapsed ").append(MinutesSeconds(elapsed));
    // What is left goes at the speed so far; nothing is known before the first block.
    if (facts.totalSeconds > 0 && facts.doneSeconds > 0) {
        const double left = elapsed * (facts.totalSeconds - facts.doneSeconds) / facts.doneSeconds;
        line.append(" left ").append(MinutesSeconds(left));
    }
    return line + Speed(facts.doneSeconds, elapsed);
}

std::string ProgressMeter::JobLine(const JobFacts& facts, double elapsed) {
    std::string line = std::to_string(facts.inputsEnded) + "/" + std::to_string(facts.inputs) +
                       " files " + Bar(JobPercent(facts));
    line.append(Size(facts.doneBytes)).append(" of ").append(Size(facts.totalBytes));
    line.append(" elapsed ").append(MinutesSeconds(elapsed));
    // The rest of the bytes go at the pace of those done, on all the jobs together.
    if (facts.doneBytes > 0) {
        const double rest = std::max(0.0, facts.totalBytes - facts.doneBytes);
        line.append(" left ").append(MinutesSeconds(elapsed * rest / facts.doneBytes));
    }
    return line + Speed(facts.seconds, elapsed);
}

void ProgressMeter::Show(const ProgressFacts& facts) {
    if (!active_) return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    Draw(Line(facts, elapsed), facts.percent, elapsed);
}

void ProgressMeter::ShowJob(const JobFacts& facts, double elapsed) {
    if (!active_) return;
    // Drawn again when an input ends or the percentage moves.
    const long state = static_cast<long>(facts.inputsEnded) * 101 + JobPercent(facts);
    Draw(JobLine(facts, elapsed), state, elapsed);
}

void ProgressMeter::Draw(const std::string& line, long state, double elapsed) {
    // A fast run's blocks come far more often than a terminal is worth redrawing.
    const auto second = static_cast<long>(elapsed);
    if (drawnWidth_ > 0 && state == lastState_ && second == lastSecond_) return;
    lastState_ = state;
    lastSecond_ = second;
    // Blanks over what a longer line before left, rather than an erase sequence: any
    // terminal understands them.
    const std::string rest(drawnWidth_ > line.size() ? drawnWidth_ - line.size() : 0, ' ');
    Write(std::string("\r").append(line).append(rest));
    drawnWidth_ = std::max<size_t>(line.size(), 1);
}

void ProgressMeter::Clear() {
    if (drawnWidth_ == 0) return;
    std::string blank(drawnWidth_ + 2, ' ');
    blank.front() = blank.back() = '\r';
    Write(blank);
    drawnWidth_ = 0;
}
