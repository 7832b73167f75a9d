#include "run/TemporaryFiles.h"

#include <time.h>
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

// The outputs with a reservation: a descriptor (-1 for a free slot, kClaimedFd while one
// is being registered), where its header's sizes end, and whether a block is being written.
// A slot is forgotten before its descriptor is closed.
enum ReservationState : int { kBetweenBlocks, kWriting, kCut };
constexpr int kClaimedFd = -2;
struct Reservation {
    std::atomic<int> fd{-1};
    std::atomic<int64_t> end{0};
    std::atomic<int> state{kBetweenBlocks};
};
static_assert(std::atomic<int64_t>::is_always_lock_free, "a signal handler uses the ends");
Reservation reservations[kSlots];

// How long an ending at once waits for a block in progress, in steps of a millisecond: a
// handler that runs on the writing thread itself waits in vain.
constexpr int kWaitSteps = 100;

std::atomic<bool> endingAtOnce{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");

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
        int expected = -1;
        if (!reservations[i].fd.compare_exchange_strong(expected, kClaimedFd)) continue;
        reservations[i].end.store(end);
        reservations[i].state.store(kBetweenBlocks);
        reservations[i].fd.store(fd);
        return i;
    }
    return -1;
}

bool BeginReservedWrite(int slot) {
    // Once the program ends at once no job starts another block, whether or not its output
    // holds a reservation: the handler may be waiting for a block on another thread.
    if (endingAtOnce.load()) return false;
    if (slot < 0 || slot >= kSlots) return true;
    int between = kBetweenBlocks;
    return reservations[slot].state.compare_exchange_strong(between, kWriting) ||
           between == kWriting;
}

void EndReservedWrite(int slot, int64_t end) {
    if (slot < 0 || slot >= kSlots) return;
    reservations[slot].end.store(end);
    int writing = kWriting;
    reservations[slot].state.compare_exchange_strong(writing, kBetweenBlocks);
}

void ForgetReservation(int slot) {
    if (slot >= 0 && slot < kSlots) reservations[slot].fd.store(-1);
}

bool EndingAtOnce() { return endingAtOnce.load(); }

void RemoveAll() {
    // While the blocks in progress end, and until the process is gone, other jobs go on:
    // from here none writes another block or gives a new file its name, and the
    // temporaries made meanwhile are removed after the wait.
    endingAtOnce.store(true);
    // Truncating frees the blocks reserved past the new end. The outputs between blocks are
    // cut first, without waiting; then the ones whose block is in progress, each waited for
    // a moment (in vain for a block of the handler's own thread).
    const timespec step{0, 1000000};
    for (const int waitSteps : {1, kWaitSteps}) {
        for (Reservation& reserved : reservations) {
            const int fd = reserved.fd.load();
            for (int wait = 0; fd >= 0 && wait < waitSteps; ++wait) {
                int between = kBetweenBlocks;
                if (reserved.state.compare_exchange_strong(between, kCut)) {
                    (void)!::ftruncate(fd, reserved.end.load());
                    break;
                }
                if (between == kCut) break;
                if (waitSteps > 1) ::nanosleep(&step, nullptr);
            }
        }
    }
    for (Slot& slot : slots) {
        int expected = kReady;
        if (slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acquire))
            ::unlink(slot.path);
    }
}

}  // namespace temporary_files
