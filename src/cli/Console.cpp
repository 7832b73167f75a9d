#include "Console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "run/FileIo.h"

namespace {

// The text with every control byte but the line ends as '?', as ls shows names.
std::string Printable(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) c = '?';
    }
    return text;
}

}  // namespace

Console::Console(const ConsoleShows& shows)
    : shows_(shows), logFd_(shows.logToStderr ? 2 : 1), meter_(shows.notes) {
    terminal_[1] = ::isatty(1) == 1;
    terminal_[2] = ::isatty(2) == 1;
}

Console::Console(const ConsoleShows& shows, Capture& capture)
    : shows_(shows), capture_(&capture), logFd_(1), meter_(false) {}

void Console::Log(const std::string& line) {
    if (shows_.log) Put(logFd_, line + "\n");
}

void Console::Say(const std::string& message) { Put(2, "s32conv-cli: " + message + "\n"); }

void Console::Note(const std::string& message) {
    if (shows_.notes) Say(message);
}

void Console::StartProgress(size_t input, size_t) {
    input_ = input - 1;
    if (!job_) meter_.Start();
}

void Console::Progress(const ProgressFacts& facts) {
    if (!job_) {
        meter_.Show(facts);
        return;
    }
    job_->Update(input_, facts);
    ShowJob();
}

void Console::ShowJob() {
    if (job_ && meter_.Active()) meter_.ShowJob(job_->Facts(), job_->Elapsed());
}

void Console::Put(int fd, const std::string& text) {
    if (text.empty() || (fd == 1 && !stdoutOpen_)) return;
    meter_.Clear();
    if (Write(fd, terminal_[fd] ? Printable(text) : text) || fd != 1) return;
    // A reader that went away (`| head`) is no fault of the run; say anything else once.
    const int error = errno;
    stdoutOpen_ = false;
    if (error != EPIPE)
        Say(std::string("standard output: write error: ") + std::strerror(error) +
            "; the log goes no further there");
}

bool Console::Write(int fd, const std::string& text) {
    if (capture_ != nullptr) {
        (fd == 1 ? capture_->out : capture_->err) += text;
        return true;
    }
    return WriteFully(fd, text.data(), text.size());
}
