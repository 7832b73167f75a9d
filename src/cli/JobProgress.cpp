/*
 * Tracks how far each input of a batch has come and keeps the sums over all of them under one
 * mutex. Update and End change an input only through Apply, which takes its old share out of the
 * sums and adds the new one, so Facts copies the sums without walking the inputs.
 */
#include "JobProgress.h"

#include <algorithm>
#include <cmath>

JobProgress::JobProgress(std::vector<uint64_t> fileBytes) : inputs_(fileBytes.size()) {
    for (size_t i = 0; i < fileBytes.size(); ++i) {
        inputs_[i].bytes = static_cast<int64_t>(fileBytes[i]);
        total_ += inputs_[i].bytes;
    }
}

void JobProgress::Apply(size_t index, const std::function<void(Input&)>& edit) {
    const std::lock_guard lock(mutex_);
    if (index >= inputs_.size()) return;
    Input& input = inputs_[index];
    done_ -= input.done;
    total_ -= input.Total();
    seconds_ -= input.seconds;
    ended_ -= input.ended ? 1 : 0;
    edit(input);
    done_ += input.done;
    total_ += input.Total();
    seconds_ += input.seconds;
    ended_ += input.ended ? 1 : 0;
}

void JobProgress::Update(size_t index, const ProgressFacts& facts) {
    Apply(index, [&](Input& input) {
        if (input.bytes == 0 && facts.totalBytes > 0) input.bytes = facts.totalBytes;
        // The share by the time converted of the time planned, finer than the percentage.
        const double share =
            facts.totalSeconds > 0 ? facts.doneSeconds / facts.totalSeconds : facts.percent / 100.0;
        // With 1000 bytes and 30 of 120 seconds converted, the share is 0.25 and done is 250; the
        // clamp keeps done within the weight.
        input.done = std::llround(static_cast<double>(input.bytes) * std::clamp(share, 0.0, 1.0));
        input.seconds = facts.doneSeconds;
    });
}

void JobProgress::End(size_t index) {
    // An input of 1000 bytes ended at 250 now totals 250, so total_ drops by 750.
    Apply(index, [](Input& input) { input.ended = true; });
}

JobFacts JobProgress::Facts() const {
    const std::lock_guard lock(mutex_);
    JobFacts facts;
    facts.inputs = inputs_.size();
    facts.inputsEnded = ended_;
    facts.doneBytes = static_cast<double>(done_);
    facts.totalBytes = static_cast<double>(total_);
    facts.seconds = seconds_;
    return facts;
}

double JobProgress::Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}
