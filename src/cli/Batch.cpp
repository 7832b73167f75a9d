#include "Batch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Console.h"
#include "InputSession.h"
#include "OutputClaims.h"
#include "Signals.h"

namespace {

// How each input ended, for the summary and the exit status.
class Tally {
public:
    void Add(const InputResult& result) {
        ++counts_[static_cast<int>(result.verdict)];
        if (result.stopSignal != 0) StoppedBy(result.stopSignal);
    }
    // A stop signal that came to this process, whether or not an input saw it.
    void StoppedBy(int signal) {
        if (stopSignal_ == 0) stopSignal_ = signal;
    }
    int ExitStatus() const {
        if (stopSignal_ != 0) return cli_signals::ExitStatusOf(stopSignal_);
        return Count(Verdict::Refused) + Count(Verdict::Failed) > 0 ? 1 : 0;
    }
    std::string Summary(bool inspect, size_t inputs) const {
        std::string line = std::to_string(Count(Verdict::Converted));
        line += inspect ? " accepted, " : " converted, ";
        line += std::to_string(Count(Verdict::Refused)) + " refused, ";
        line += std::to_string(Count(Verdict::Failed)) + " failed";
        const auto ended = static_cast<size_t>(Count(Verdict::Converted) + Count(Verdict::Refused) +
                                               Count(Verdict::Failed));
        if (ended < inputs) line += ", " + std::to_string(inputs - ended) + " not started";
        return line;
    }

private:
    int Count(Verdict verdict) const { return counts_[static_cast<int>(verdict)]; }

    int counts_[3] = {};  // by Verdict
    int stopSignal_ = 0;
};

std::string Header(const std::string& input) { return "==> " + input + " <==\n"; }

bool Several(const CliOptions& options) { return options.inputs.size() > 1; }

int RunInTurn(const CliOptions& options, OutputClaims& claims) {
    Console console(options.quiet, options.OutputToStdout());
    Tally tally;
    for (size_t i = 0; i < options.inputs.size() && cli_signals::Received() == 0; ++i) {
        if (Several(options) && !options.quiet) console.Put(1, Header(options.inputs[i]));
        InputSession session(options, options.inputs[i], console, i == 0, {&claims, i});
        tally.Add(session.Run());
    }
    if (const int signal = cli_signals::Received()) tally.StoppedBy(signal);
    if (Several(options) && !options.quiet)
        console.Say(
            tally.Summary(options.mode == CliOptions::Mode::Inspect, options.inputs.size()));
    return tally.ExitStatus();
}

// --- Child processes ------------------------------------------------------------------------

// What a child's exit status says: its verdict, or the signal that stopped it.
constexpr int kChildRefused = 1, kChildFailed = 3;

int ChildStatusOf(const InputResult& result) {
    if (result.stopSignal != 0) return cli_signals::ExitStatusOf(result.stopSignal);
    switch (result.verdict) {
    case Verdict::Converted:
        return 0;
    case Verdict::Refused:
        return kChildRefused;
    case Verdict::Failed:
        break;
    }
    return kChildFailed;
}

InputResult ResultOfChild(int status) {
    if (!WIFEXITED(status)) return {Verdict::Failed};  // it crashed: the stream says nothing
    const int code = WEXITSTATUS(status);
    if (code == 0) return {Verdict::Converted};
    if (code == kChildRefused) return {Verdict::Refused};
    if (code > 128) return {Verdict::Failed, code - 128};
    return {Verdict::Failed};
}

struct Child {
    pid_t pid = -1;
    int fds[2] = {-1, -1};  // the read ends of its standard output and standard error
    std::string text[2];
    int status = 0;
    bool reaped = false;
    bool Finished() const { return reaped && fds[0] < 0 && fds[1] < 0; }
};

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Starts the child for input `index`; false (and the reason said) when that failed.
bool Start(const CliOptions& options, size_t index, std::vector<Child>& children, Console& console,
           const sigset_t& childMask, OutputClaims& claims) {
    Child& child = children[index];
    int out[2], err[2];
    if (::pipe(out) != 0) {
        console.Say(std::string("cannot start a job: ") + std::strerror(errno));
        return false;
    }
    if (::pipe(err) != 0) {
        console.Say(std::string("cannot start a job: ") + std::strerror(errno));
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    child.pid = ::fork();
    if (child.pid == 0) {
        // A process group of its own: a terminal's Ctrl-C reaches this process alone, which
        // hands each signal on once.
        ::setpgid(0, 0);
        cli_signals::HandOnOnly(false);
        ::sigprocmask(SIG_SETMASK, &childMask, nullptr);
        for (Child& other : children) {
            CloseFd(other.fds[0]);
            CloseFd(other.fds[1]);
        }
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        Console own(options.quiet, false);
        InputSession session(options, options.inputs[index], own, index == 0, {&claims, index});
        ::_exit(ChildStatusOf(session.Run()));
    }
    ::close(out[1]);
    ::close(err[1]);
    if (child.pid > 0) ::setpgid(child.pid, child.pid);  // either side may come first
    if (child.pid < 0) {
        console.Say(std::string("cannot start a job: ") + std::strerror(errno));
        ::close(out[0]);
        ::close(err[0]);
        return false;
    }
    child.fds[0] = out[0];
    child.fds[1] = err[0];
    return true;
}

// Waits until some child has more to say or ends, or a signal comes (`waitMask` is the mask
// to wait under); collects what the children said.
void Collect(std::vector<Child>& children, size_t from, size_t to, const sigset_t& waitMask) {
    std::vector<pollfd> polled;
    std::vector<int*> owners;
    std::vector<std::string*> sinks;
    for (size_t i = from; i < to; ++i)
        for (int s = 0; s < 2; ++s)
            if (children[i].fds[s] >= 0) {
                polled.push_back({children[i].fds[s], POLLIN, 0});
                owners.push_back(&children[i].fds[s]);
                sinks.push_back(&children[i].text[s]);
            }
    if (!polled.empty() && ::ppoll(polled.data(), polled.size(), nullptr, &waitMask) > 0) {
        char buffer[16384];
        for (size_t k = 0; k < polled.size(); ++k) {
            if (polled[k].revents == 0) continue;
            const ssize_t got = ::read(polled[k].fd, buffer, sizeof buffer);
            if (got > 0)
                sinks[k]->append(buffer, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                CloseFd(*owners[k]);
        }
    }
    for (size_t i = from; i < to; ++i) {
        Child& child = children[i];
        if (child.pid > 0 && !child.reaped && child.fds[0] < 0 && child.fds[1] < 0)
            child.reaped = ::waitpid(child.pid, &child.status, 0) == child.pid;
    }
}

int RunAtOnce(const CliOptions& options, OutputClaims& claims) {
    // The stop signals are let through only while waiting, so that none comes between the
    // look at the flag and the wait.
    sigset_t stops, usual;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &stops, &usual);
    cli_signals::HandOnOnly(true);
    Console console(options.quiet, false);
    Tally tally;
    const size_t count = options.inputs.size();
    std::vector<Child> children(count);
    size_t started = 0, printed = 0;
    int handedOn = 0;  // signals passed to the children
    while (printed < count) {
        const int signal = cli_signals::Received();
        int running = 0;
        for (size_t i = printed; i < started; ++i) running += !children[i].Finished();
        while (signal == 0 && started < count && running < options.jobs) {
            if (!Start(options, started, children, console, usual, claims)) break;
            ++started;
            ++running;
        }
        if (started == printed) break;  // nothing runs: stopped, or no job could start
        // Each stop signal once to every job under way: the first stops it after its
        // block, a second ends it at once.
        for (; handedOn < cli_signals::Count(); ++handedOn)
            for (size_t i = printed; i < started; ++i)
                if (!children[i].reaped) ::kill(children[i].pid, signal);
        Collect(children, printed, started, usual);
        for (size_t i = printed; i < started; ++i)
            if (children[i].reaped) claims.Settle(i);  // also for a job that crashed
        for (; printed < started && children[printed].Finished(); ++printed) {
            Child& child = children[printed];
            if (!options.quiet) console.Put(1, Header(options.inputs[printed]));
            console.Put(1, child.text[0]);
            console.Put(2, child.text[1]);
            child.text[0].clear();
            child.text[1].clear();
            const InputResult result = ResultOfChild(child.status);
            if (!WIFEXITED(child.status))
                console.Say(options.inputs[printed] + ": the job ended by signal " +
                            std::to_string(WTERMSIG(child.status)));
            tally.Add(result);
        }
    }
    if (const int signal = cli_signals::Received())
        tally.StoppedBy(signal);
    else
        for (; printed < count; ++printed) tally.Add({Verdict::Failed});  // no job could start
    ::sigprocmask(SIG_SETMASK, &usual, nullptr);
    if (!options.quiet)
        console.Say(tally.Summary(options.mode == CliOptions::Mode::Inspect, count));
    return tally.ExitStatus();
}

}  // namespace

int RunInputs(const CliOptions& options) {
    // Shared with the jobs: no two inputs of the run write one output file.
    OutputClaims claims(options.inputs.size());
    if (options.jobs > 1 && Several(options)) return RunAtOnce(options, claims);
    return RunInTurn(options, claims);
}
