// The output files of one command line's inputs, so that no two inputs write one file: each
// input claims its output's place (run/OutputName's NamePlace, which every spelling of one
// path shares) before its output step. Claims are judged in input order: an input waits
// until every input before it has claimed its output or ended, so that with several jobs
// at once the earlier input keeps the name whichever job gets there first. Safe on threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "run/OutputName.h"

class OutputClaims {
public:
    explicit OutputClaims(size_t inputs) : slots_(inputs) {}

    // Waits until every input before `index` has claimed its output or ended, then claims
    // `place` for input `index`: the index of an earlier input that holds it, or none when
    // it is now this input's.
    std::optional<size_t> Claim(size_t index, const NamePlace& place);
    // Input `index` claims nothing (more): it ended, or it writes no file. A claim it made
    // stays. Safe to call again.
    void Settle(size_t index);

private:
    struct Slot {
        bool decided = false;              // claimed or settled
        std::optional<NamePlace> claimed;  // what it holds
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
};

// What an input's session needs: the run's claims (none for an input alone) and its index.
struct OutputClaimant {
    OutputClaims* claims = nullptr;
    size_t index = 0;
};
