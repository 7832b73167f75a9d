#include "run/TemporaryFiles.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace temporary_files {

namespace {

// A slot's name is written while the slot is Claimed, by the thread that claimed it, and
// read only by the handler that moved it from Ready to Removing: no two sides ever touch
// it at once, without a lock a signal handler could not take.
enum State : int { kFree, kClaimed, kReady, kRemoving };

struct Slot {
    std::atomic<int> state{kFree};
    char* path = nullptr;
};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler uses the slots");

// More than the jobs that can create their files at the same moment.
constexpr int kSlots = 1024;
Slot slots[kSlots];

}  // namespace

int Register(const std::string& path) {
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kClaimed, std::memory_order_acquire))
            continue;
        slots[i].path = ::strdup(path.c_str());
        if (slots[i].path == nullptr) {
            slots[i].state.store(kFree, std::memory_order_release);
            return -1;
        }
        slots[i].state.store(kReady, std::memory_order_release);
        return i;
    }
    return -1;
}

void Forget(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    int expected = kReady;
    // Fails only while the program is ending at once: the name is the handler's then.
    if (!slots[slot].state.compare_exchange_strong(expected, kClaimed, std::memory_order_acquire))
        return;
    std::free(slots[slot].path);
    slots[slot].path = nullptr;
    slots[slot].state.store(kFree, std::memory_order_release);
}

void RemoveAll() {
    for (Slot& slot : slots) {
        int expected = kReady;
        if (slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acquire))
            ::unlink(slot.path);
    }
}

}  // namespace temporary_files
