#include "OutputClaims.h"

std::optional<size_t> OutputClaims::InputAt(size_t index, const std::optional<FileId>& file,
                                            const std::optional<NamePlace>& place) const {
    for (size_t i = 0; i < inputs_.size(); ++i) {
        if (i == index) continue;
        if (file ? file->SameInode(inputs_[i].file) : place && inputs_[i].place == place) return i;
    }
    return std::nullopt;
}

std::optional<size_t> OutputClaims::Claim(size_t index, const NamePlace& place) {
    if (index >= slots_.size()) return std::nullopt;
    std::unique_lock lock(mutex_);
    std::optional<size_t> holder;
    for (size_t i = 0; i < index && !holder; ++i) {
        if (!slots_[i].decided) {
            if (onWait_) onWait_(true);
            changed_.wait(lock, [&] { return slots_[i].decided; });
            if (onWait_) onWait_(false);
        }
        if (slots_[i].claimed == place) holder = i;
    }
    Slot& own = slots_[index];
    if (!own.decided) {
        own.decided = true;
        if (!holder) own.claimed = place;
        changed_.notify_all();
    }
    return holder;
}

void OutputClaims::Settle(size_t index) {
    if (index >= slots_.size()) return;
    const std::lock_guard lock(mutex_);
    if (slots_[index].decided) return;
    slots_[index].decided = true;
    changed_.notify_all();
}
