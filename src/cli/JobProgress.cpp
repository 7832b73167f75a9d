#include "JobProgress.h"

#include <algorithm>

JobProgress::JobProgress(std::vector<uint64_t> fileBytes) : inputs_(fileBytes.size()) {
    for (size_t i = 0; i < fileBytes.size(); ++i)
        inputs_[i].bytes = static_cast<double>(fileBytes[i]);
}

void JobProgress::Update(size_t index, const ProgressFacts& facts) {
    const std::lock_guard lock(mutex_);
    if (index >= inputs_.size()) return;
    Input& input = inputs_[index];
    // The share by the time converted of the time planned, finer than the percentage.
    const double share = facts.totalSeconds > 0 ? facts.doneSeconds / facts.totalSeconds
                                                : facts.percent / 100.0;
    input.share = std::clamp(share, 0.0, 1.0);
    input.seconds = facts.doneSeconds;
    if (input.bytes == 0 && facts.totalBytes > 0) input.bytes = static_cast<double>(facts.totalBytes);
}

void JobProgress::End(size_t index) {
    const std::lock_guard lock(mutex_);
    if (index < inputs_.size()) inputs_[index].ended = true;
}

JobFacts JobProgress::Facts() const {
    const std::lock_guard lock(mutex_);
    JobFacts facts;
    facts.inputs = inputs_.size();
    for (const Input& input : inputs_) {
        const double done = input.bytes * input.share;
        facts.doneBytes += done;
        facts.totalBytes += input.ended ? done : input.bytes;
        facts.seconds += input.seconds;
        if (input.ended) ++facts.inputsEnded;
    }
    return facts;
}

double JobProgress::Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}
