#include "Batch.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Console.h"
#include "CopyOther.h"
#include "DescriptorShare.h"
#include "InputSession.h"
#include "OutputClaims.h"
#include "OutputFolder.h"
#include "Signals.h"
#include "UpdateState.h"
#include "run/TemporaryFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

// After a stop signal the block in progress gets this long to end by itself; a job still
// blocked in a read or a write then (a stalled pipe) is woken, and ends with the blocks
// before it. Woken again and again, as a wake-up can come just before the call blocks.
constexpr auto kStopGrace = std::chrono::milliseconds(500);
constexpr auto kWakeEvery = std::chrono::milliseconds(100);
// The main thread looks at the jobs at least this often, whatever it was told; more often
// while it draws the progress line of jobs at once, whose elapsed time counts seconds.
constexpr auto kLookEvery = std::chrono::milliseconds(1000);
constexpr auto kDrawEvery = std::chrono::milliseconds(200);

// How each input ended, for the summary and the exit status.
class Tally {
public:
    void Add(const InputResult& result) {
        if (result.upToDate)
            ++upToDate_;
        else
            ++counts_[static_cast<int>(result.verdict)];
        if (result.stopSignal != 0) StoppedBy(result.stopSignal);
    }
    // A stop signal that came to this process, whether or not an input saw it.
    void StoppedBy(int signal) {
        if (stopSignal_ == 0) stopSignal_ = signal;
    }
    int ExitStatus() const {
        if (stopSignal_ != 0) return cli_signals::ExitStatusOf(stopSignal_);
        return Count(Verdict::Refused) + Count(Verdict::Failed) + notCopied_ > 0 ? 1 : 0;
    }
    // The other files of the folder INPUTs: skipped (without --copy-other), copied, not
    // copied, or up to date (--update).
    void OtherFiles(size_t skipped, size_t copied, size_t notCopied, size_t upToDate = 0) {
        skipped_ = skipped;
        othersUpToDate_ = upToDate;
        copied_ = copied;
        notCopied_ = notCopied;
    }
    std::string Summary(bool inspect, size_t inputs) const {
        std::string line = std::to_string(Count(Verdict::Converted));
        line += inspect ? " accepted, " : " converted, ";
        line += std::to_string(Count(Verdict::Refused)) + " refused, ";
        line += std::to_string(Count(Verdict::Failed)) + " failed";
        if (upToDate_ > 0) line += ", " + std::to_string(upToDate_) + " up to date";
        const auto ended = static_cast<size_t>(Count(Verdict::Converted) + Count(Verdict::Refused) +
                                               Count(Verdict::Failed) + upToDate_);
        if (ended < inputs) line += ", " + std::to_string(inputs - ended) + " not started";
        if (copied_ > 0) line += ", " + OtherFilesCount(copied_) + " copied";
        if (notCopied_ > 0) line += ", " + OtherFilesCount(notCopied_) + " not copied";
        if (othersUpToDate_ > 0) line += ", " + OtherFilesCount(othersUpToDate_) + " up to date";
        if (skipped_ > 0) line += ", " + OtherFilesCount(skipped_) + " skipped";
        return line;
    }

private:
    int Count(Verdict verdict) const { return counts_[static_cast<int>(verdict)]; }

    static std::string OtherFilesCount(size_t n) {
        return std::to_string(n) + (n == 1 ? " other file" : " other files");
    }

    int counts_[3] = {};  // by Verdict
    size_t skipped_ = 0, copied_ = 0, notCopied_ = 0, othersUpToDate_ = 0;
    int upToDate_ = 0;
    int stopSignal_ = 0;
};

std::vector<OutputClaims::Input> InputsOf(const CliOptions& options) {
    std::vector<OutputClaims::Input> inputs;
    for (const std::string& input : options.inputs)
        inputs.push_back(input == kStdStream
                             ? OutputClaims::Input{}
                             : OutputClaims::Input{IdOfName(input), PlaceOfName(input)});
    return inputs;
}

std::string Header(const std::string& input) { return "==> " + input + " <==\n"; }

// What the consoles of a run print besides the reasons: the log with --log (and for -n,
// whose log, the header, is what it prints), the rest of standard error unless -q.
ConsoleShows ShowsOf(const CliOptions& options, bool atOnce) {
    ConsoleShows shows;
    shows.log = options.log || (options.mode == CliOptions::Mode::Inspect && !options.quiet);
    shows.logToStderr = !atOnce && options.OutputToStdout();
    shows.notes = !options.quiet;
    return shows;
}

// The size of each input's file, 0 for one that is none (a pipe) or cannot be looked at.
std::vector<uint64_t> FileBytes(const std::vector<std::string>& inputs) {
    std::vector<uint64_t> bytes;
    for (const std::string& input : inputs) {
        struct stat info {};
        const bool file =
            input != kStdStream && ::stat(input.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        bytes.push_back(file ? static_cast<uint64_t>(info.st_size) : 0);
    }
    return bytes;
}

// The inputs of one run and the threads that take them in input order. In turn, the one
// thread writes each log as it comes; at once, each job writes into a capture of its own,
// which the main thread prints when every job before it has been printed.
class Batch {
public:
    explicit Batch(const CliOptions& options)
        : options_(options),
          atOnce_(options.jobs > 1 && options.inputs.size() > 1),
          console_(ShowsOf(options, atOnce_)),
          jobs_(options.inputs.size()),
          claims_(InputsOf(options)),
          descriptors_(options.inputs.size()) {
        if (options.update && options.outputDir && options.mode == CliOptions::Mode::Convert)
            update_.emplace(*options.outputDir);
        // A person at the terminal sees how far the whole batch is.
        if (Several() && !options.quiet && ::isatty(2) == 1) {
            progress_.emplace(FileBytes(options.inputs));
            console_.FollowJob(*progress_);
        }
        // A job that waits for an earlier input's claim holds no file meanwhile.
        claims_.OnWait([this](bool waiting) {
            if (waiting)
                descriptors_.Pause();
            else
                descriptors_.Resume();
        });
    }

    int Run();

private:
    struct Job {
        Console::Capture capture;
        InputResult result;
        bool done = false;  // under mutex_
    };

    // A folder INPUT stands for any number of inputs: its run has the summary always.
    bool Several() const { return options_.inputs.size() > 1 || options_.walked; }
    size_t StartThreads();
    void Work();
    InputResult RunJob(size_t index);
    // Waits until a job ends or a signal comes; wakes blocked jobs once a stop is due.
    void Wait();
    // Counts (and, at once, prints) the jobs ended in input order since the last call.
    void TakeFinished();
    // --copy-other, after the conversions: each other file into its folder under -d.
    void CopyOtherFiles();

    const CliOptions& options_;
    const bool atOnce_;
    Console console_;
    Tally tally_;
    std::vector<std::thread> threads_;
    std::atomic<size_t> working_{0};  // threads that have not left Work
    std::mutex mutex_;
    std::vector<Job> jobs_;
    OutputClaims claims_;           // no two inputs write one output
    DescriptorShare descriptors_;   // an input that found none free runs again
    std::optional<UpdateState> update_;  // with --update
    std::optional<JobProgress> progress_;  // a batch's progress line on a terminal
    size_t next_ = 0;               // the next input to start, under mutex_
    size_t taken_ = 0;              // the jobs counted (and, at once, printed) so far
    Clock::time_point nextWake_{};  // when the jobs are woken next, once a stop came
};

int Batch::Run() {
    size_t started = 0;
    {
        // The stop signals go to the jobs while there are any (see Signals.h).
        const cli_signals::StopSignalsElsewhere toTheJobs;
        started = StartThreads();
        while (working_.load() > 0) {
            TakeFinished();
            Wait();
        }
        for (std::thread& thread : threads_) thread.join();
    }
    TakeFinished();

    if (const int signal = cli_signals::Received())
        tally_.StoppedBy(signal);
    else if (started == 0)
        for (; taken_ < jobs_.size(); ++taken_) tally_.Add({Verdict::Failed});
    CopyOtherFiles();
    if (Several())
        console_.Note(tally_.Summary(options_.mode == CliOptions::Mode::Inspect, jobs_.size()));
    return tally_.ExitStatus();
}

size_t Batch::StartThreads() {
    const size_t wanted = atOnce_ ? std::min(jobs_.size(), static_cast<size_t>(options_.jobs)) : 1;
    for (size_t i = 0; i < wanted; ++i) {
        ++working_;
        try {
            threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error& error) {
            --working_;
            console_.Say("cannot start a job: " + error.code().message());
            break;
        }
    }
    return threads_.size();
}

void Batch::Work() {
    const cli_signals::StopSignalsHere here;
    for (;;) {
        size_t index = 0;
        {
            const std::lock_guard lock(mutex_);
            if (cli_signals::Received() != 0 || temporary_files::EndingAtOnce() ||
                next_ >= jobs_.size())
                break;
            index = next_++;
        }
        descriptors_.Begin(index);
        InputResult result = RunJob(index);
        // Nothing was written: the input runs again from the start, with a log of its own,
        // once another job's files are closed.
        while (atOnce_ && result.outOfDescriptors && descriptors_.Retry(index)) {
            jobs_[index].capture = {};
            result = RunJob(index);
        }
        descriptors_.End();
        if (progress_) {
            progress_->End(index);
            // In turn this thread draws the line; at once the main thread does.
            if (!atOnce_) console_.ShowJob();
        }
        // Later inputs wait for this one's claim: whatever it came to (a refusal before its
        // output step, an error that ended its session), it claims nothing more.
        claims_.Settle(index);
        {
            const std::lock_guard lock(mutex_);
            jobs_[index].result = result;
            jobs_[index].done = true;
        }
        cli_signals::Notify();
    }
    --working_;
    cli_signals::Notify();
}

InputResult Batch::RunJob(size_t index) {
    const std::string& input = options_.inputs[index];
    Console captured(ShowsOf(options_, atOnce_), jobs_[index].capture);
    if (progress_) captured.FollowJob(*progress_);
    Console& console = atOnce_ ? captured : console_;
    if (!atOnce_ && Several() && console.Logs()) console.Put(1, Header(input));
    try {
        // The start-up warning is for a person at a terminal, once a run: a script's or a
        // cron job's stderr does not get it (--help, --version and the manual carry it).
        const bool warn = index == 0 && ::isatty(2) == 1;
        InputSession session(options_, input, console, warn, {&claims_, index},
                             update_ ? &*update_ : nullptr);
        return session.Run();
    } catch (const std::exception& error) {
        // Out of memory, say: this input fails, the others go on.
        console.Say(input + ": " + error.what());
        return {Verdict::Failed};
    }
}

void Batch::Wait() {
    const Clock::time_point now = Clock::now();
    auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
        progress_ && atOnce_ ? kDrawEvery : kLookEvery);
    if (cli_signals::Received() != 0) {
        descriptors_.Stop();
        if (nextWake_ == Clock::time_point{}) nextWake_ = now + kStopGrace;
        if (now >= nextWake_) {
            for (std::thread& thread : threads_) cli_signals::Wake(thread.native_handle());
            nextWake_ = now + kWakeEvery;
        }
        timeout = std::chrono::duration_cast<std::chrono::milliseconds>(nextWake_ - now) +
                  std::chrono::milliseconds(1);
    }
    pollfd wake{cli_signals::WakeFd(), POLLIN, 0};
    // A signal that comes meanwhile ends the poll too (EINTR): either way, look again.
    (void)::poll(&wake, 1, static_cast<int>(timeout.count()));
    cli_signals::Drain();
}

void Batch::TakeFinished() {
    for (; taken_ < jobs_.size(); ++taken_) {
        Job& job = jobs_[taken_];
        {
            const std::lock_guard lock(mutex_);
            if (!job.done) break;
        }
        if (atOnce_) {
            // A standard output that nobody drains blocks this thread: a second stop signal
            // must reach it here too, to end the program.
            const cli_signals::StopSignalsHere here;
            if (console_.Logs()) console_.Put(1, Header(options_.inputs[taken_]));
            console_.Put(1, job.capture.out);
            console_.Put(2, job.capture.err);
            job.capture = {};
        }
        tally_.Add(job.result);
    }
    // At once, the jobs' threads only tally the progress: this one draws the line.
    if (atOnce_) console_.ShowJob();
}

void Batch::CopyOtherFiles() {
    const size_t others = options_.otherFiles.size();
    if (!options_.copyOther || options_.mode != CliOptions::Mode::Convert || !options_.outputDir ||
        cli_signals::Received() != 0) {
        tally_.OtherFiles(others, 0, 0);
        return;
    }
    size_t copied = 0, upToDate = 0;
    for (size_t i = 0; i < others; ++i) {
        const std::string& from = options_.otherFiles[i];
        const std::string folder = FolderUnder(*options_.outputDir, options_.otherSubfolders[i]);
        const std::string to = folder + "/" + from.substr(from.rfind('/') + 1);
        // --update skips a copy that is there as its original is, and replaces another.
        if (options_.update && CopyUpToDate(from, to)) {
            ++upToDate;
            continue;
        }
        std::string problem;
        if (const std::optional<FolderProblem> unmade = MakeOutputFolder(folder))
            problem = from + ": " + unmade->message;
        else
            problem = CopyDurably(from, to, options_.yes || options_.update);
        if (problem.empty())
            ++copied;
        else
            console_.Say(problem);
    }
    tally_.OtherFiles(0, copied, others - copied - upToDate, upToDate);
}

}  // namespace

int RunInputs(const CliOptions& options) { return Batch(options).Run(); }
