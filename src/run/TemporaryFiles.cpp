#include "run/TemporaryFiles.h"

#include <sys/stat.h>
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

// The descriptors of outputs with a reservation, -1 for a free slot. A descriptor closed
// and reused while the handler runs is at worst truncated to its own size: nothing lost.
std::atomic<int> reservations[kSlots];

struct FreeReservations {
    FreeReservations() {
        for (std::atomic<int>& fd : reservations) fd.store(-1);
    }
} freeReservations;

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

int RegisterReservation(int fd) {
    for (int i = 0; i < kSlots; ++i) {
        int expected = -1;
        if (reservations[i].compare_exchange_strong(expected, fd)) return i;
    }
    return -1;
}

void ForgetReservation(int slot) {
    if (slot >= 0 && slot < kSlots) reservations[slot].store(-1);
}

void RemoveAll() {
    for (Slot& slot : slots) {
        int expected = kReady;
        if (slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acquire))
            ::unlink(slot.path);
    }
    // Truncating to the size a file has frees the blocks reserved past its end.
    for (std::atomic<int>& reserved : reservations) {
        const int fd = reserved.load();
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0) (void)!::ftruncate(fd, info.st_size);
    }
}

}  // namespace temporary_files
