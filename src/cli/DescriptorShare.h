// The file descriptors of the process (RLIMIT_NOFILE), as the jobs of a batch share them.
// A job whose input failed for want of one, before anything was written, waits until
// another input has ended (its files are closed for good) and tries it again; the failure
// is the input's own only when no other job held files during its attempt. Safe on threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

class DescriptorShare {
public:
    explicit DescriptorShare(size_t inputs) : attempts_(inputs) {}

    // A job begins input `index`: it may hold files until End.
    void Begin(size_t index);
    // ... and has ended it, whatever it came to: its files are closed.
    void End();
    // Around a wait that holds no file, for another input (its claim of an output).
    void Pause();
    void Resume();
    // After an attempt at input `index` that failed for want of a descriptor, its own files
    // closed. True: try again, now that another input has ended, or now that no job holds
    // files (the lowest input that waits goes first, alone). False when the job had the
    // descriptors to itself, or a stop came: the failure stands. Either way the job still
    // holds, until End.
    bool Retry(size_t index);
    // A stop signal came: no job waits any more.
    void Stop();

private:
    struct Attempt {
        uint64_t endsAtBegin = 0;    // ends_ as the attempt began
        uint64_t startsAtBegin = 0;  // starts_ just after it began
        bool shared = false;         // another job held files as it began
    };
    void BeginLocked(size_t index);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Attempt> attempts_;  // by input
    std::set<size_t> waiting_;       // the inputs waiting in Retry
    size_t holding_ = 0;             // jobs that may hold files now
    uint64_t ends_ = 0;              // inputs ended so far
    uint64_t starts_ = 0;            // times a job began to hold files
    bool stopped_ = false;
};
