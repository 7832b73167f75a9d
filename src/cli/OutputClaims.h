// The output files of one command line's inputs, so that no two inputs write one file: each
// input claims its output's place (run/OutputName's NamePlace, which every spelling of one
// path shares) before its output step. Claims are judged in input order: an input waits
// until every input before it has claimed its output or ended, so that with several jobs
// at once the earlier input keeps the name whichever job gets there first. Safe on threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "run/OutputName.h"

class OutputClaims {
public:
    // Where the run's inputs are, as they are before anything is written: an output that
    // is one of them is found whatever the order and the jobs.
    struct Input {
        std::optional<FileId> file;      // none where no file is
        std::optional<NamePlace> place;  // none for standard input
    };
    explicit OutputClaims(size_t inputs) : slots_(inputs), inputs_(inputs) {}
    explicit OutputClaims(std::vector<Input> inputs)
        : slots_(inputs.size()), inputs_(std::move(inputs)) {}

    // The input other than `index` that the output is: the same file (`file`, where a file
    // is at the output's name), or else the same name in the same folder (`place`).
    std::optional<size_t> InputAt(size_t index, const std::optional<FileId>& file,
                                  const std::optional<NamePlace>& place) const;
    // Waits until every input before `index` has claimed its output or ended, then claims
    // `place` for input `index`: the index of an earlier input that holds it, or none when
    // it is now this input's.
    std::optional<size_t> Claim(size_t index, const NamePlace& place);
    // Input `index` claims nothing (more): it ended, or it writes no file. A claim it made
    // stays. Safe to call again.
    void Settle(size_t index);
    // Called (under the claims' lock) as a claimant begins to wait for an earlier input,
    // with true, and as it goes on, with false. Set before the first claim.
    void OnWait(std::function<void(bool waiting)> hook) { onWait_ = std::move(hook); }

private:
    struct Slot {
        bool decided = false;              // claimed or settled
        std::optional<NamePlace> claimed;  // what it holds
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::vector<Input> inputs_;  // fixed from the start: read without the lock
    std::function<void(bool)> onWait_;
};

// What an input's session needs: the run's claims (none for an input alone) and its index.
struct OutputClaimant {
    OutputClaims* claims = nullptr;
    size_t index = 0;
};
