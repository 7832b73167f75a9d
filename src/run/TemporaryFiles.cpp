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

// The outputs with a reservation: a descriptor (-1 for a free slot, kGivenBack once the
// handler has cut it) and where its writes
// end. A slot is forgotten before its descriptor is closed; only a handler that read the
// descriptor in that instant can reach a file that reuses the number, and inputs, opened
// read-only, cannot be cut.
struct Reservation {
    std::atomic<int> fd{-1};
    std::atomic<int64_t> end{0};
};
static_assert(std::atomic<int64_t>::is_always_lock_free, "a signal handler uses the ends");
Reservation reservations[kSlots];
constexpr int kGivenBack = -2;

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

int RegisterReservation(int fd, int64_t end) {
    for (int i = 0; i < kSlots; ++i) {
        reservations[i].end.store(end);
        int expected = -1;
        if (reservations[i].fd.compare_exchange_strong(expected, fd)) return i;
    }
    return -1;
}

void ReservationWritesUpTo(int slot, int64_t end) {
    if (slot >= 0 && slot < kSlots) reservations[slot].end.store(end);
}

bool ReservationGivenBack(int slot) {
    return slot >= 0 && slot < kSlots && reservations[slot].fd.load() == kGivenBack;
}

void ForgetReservation(int slot) {
    if (slot >= 0 && slot < kSlots) reservations[slot].fd.store(-1);
}

void RemoveAll() {
    for (Slot& slot : slots) {
        int expected = kReady;
        if (slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acquire))
            ::unlink(slot.path);
    }
    // Truncating frees the blocks reserved past the new end.
    for (Reservation& reserved : reservations) {
        int fd = reserved.fd.load();
        if (fd >= 0 && reserved.fd.compare_exchange_strong(fd, kGivenBack))
            (void)!::ftruncate(fd, reserved.end.load());
    }
}

}  // namespace temporary_files
