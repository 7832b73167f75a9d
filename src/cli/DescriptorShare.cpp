#include "DescriptorShare.h"

void DescriptorShare::Begin(size_t index) {
    const std::lock_guard lock(mutex_);
    BeginLocked(index);
}

void DescriptorShare::BeginLocked(size_t index) {
    ++holding_;
    ++starts_;
    attempts_[index] = {ends_, starts_, holding_ > 1};
}

void DescriptorShare::End() {
    const std::lock_guard lock(mutex_);
    --holding_;
    ++ends_;
    changed_.notify_all();
}

void DescriptorShare::Pause() {
    const std::lock_guard lock(mutex_);
    --holding_;
    changed_.notify_all();
}

void DescriptorShare::Resume() {
    const std::lock_guard lock(mutex_);
    ++holding_;
    ++starts_;
}

bool DescriptorShare::Retry(size_t index) {
    std::unique_lock lock(mutex_);
    const Attempt attempt = attempts_[index];
    --holding_;
    const bool ended = ends_ != attempt.endsAtBegin;
    const bool alone = !attempt.shared && starts_ == attempt.startsAtBegin;
    if (stopped_ || (!ended && alone)) {
        ++holding_;
        return false;
    }
    if (!ended) {
        waiting_.insert(index);
        // Once no job holds files, the lowest input that waits goes alone: it cannot be
        // waiting for the claim of a later one.
        changed_.notify_all();
        changed_.wait(lock, [&] {
            return stopped_ || ends_ != attempt.endsAtBegin ||
                   (holding_ == 0 && *waiting_.begin() == index);
        });
        waiting_.erase(index);
        if (stopped_) {
            ++holding_;
            return false;
        }
    }
    BeginLocked(index);
    return true;
}

void DescriptorShare::Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}
