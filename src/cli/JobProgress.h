// Where a batch stands, for its progress line: each input weighs the bytes of its file, and
// counts as done by the share of its conversion that ran. An input that ends keeps only the
// share it converted (all of it, as a rule; none when it was refused or up to date), so that
// what is left is what the conversions still to come will read, at the pace of those so far.
// The jobs of a batch update it on their threads; the one that draws the line reads it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "ProgressMeter.h"

class JobProgress {
public:
    // `fileBytes`: each input's size, 0 where it is not known (a pipe); such an input weighs
    // the samples its conversion plans to read, once it has begun.
    explicit JobProgress(std::vector<uint64_t> fileBytes);

    // The conversion of input `index` stands at `facts`.
    void Update(size_t index, const ProgressFacts& facts);
    // Input `index` ended, whatever it came to.
    void End(size_t index);

    JobFacts Facts() const;
    // Seconds since the batch began.
    double Elapsed() const;

private:
    struct Input {
        int64_t bytes = 0;   // its weight
        int64_t done = 0;    // of the weight, by the share of its conversion that ran
        double seconds = 0;  // of audio converted
        bool ended = false;
        int64_t Total() const { return ended ? done : bytes; }
    };
    // Applies `edit` to input `index`, keeping the sums in step: an update costs the same
    // however many inputs the batch has.
    void Apply(size_t index, const std::function<void(Input&)>& edit);

    mutable std::mutex mutex_;
    std::vector<Input> inputs_;
    int64_t done_ = 0, total_ = 0;  // the sums of every input's done and Total
    double seconds_ = 0;
    size_t ended_ = 0;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
