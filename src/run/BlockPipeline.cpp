#include "run/BlockPipeline.h"

#include <pthread.h>
#include <signal.h>

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Three buffers: one being written, one read ahead, one being read.
constexpr int kRingBuffers = 3;

// Blocks every signal that is not raised by the thread's own fault for as long as it lives,
// so that a new thread inherits that mask: a signal to the process then goes to the
// thread that writes, whose blocked call it must be able to interrupt.
class AsyncSignalsBlocked {
public:
    AsyncSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
            sigdelset(&all, fault);
        ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~AsyncSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

struct Filled {
    Block block;
    int slot = 0;
};

}  // namespace

std::optional<StepResult> RunPipelined(BlockReader& reader, BlockWriter& writer,
                                       const WorkBuffer& first) {
    std::array<uint8_t*, kRingBuffers> slots{first.Data()};
    std::unique_ptr<WorkBuffer> more[kRingBuffers - 1];
    for (int i = 1; i < kRingBuffers; ++i) {
        more[i - 1] = std::make_unique<WorkBuffer>(first.Size());
        if (!*more[i - 1]) return std::nullopt;
        slots[i] = more[i - 1]->Data();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<int> freeSlots;
    for (int i = 0; i < kRingBuffers; ++i) freeSlots.push_back(i);
    std::deque<Filled> filled;
    bool cancelled = false;

    auto readAhead = [&] {
        for (;;) {
            int slot = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return cancelled || !freeSlots.empty(); });
                if (cancelled) return;
                slot = freeSlots.front();
                freeSlots.pop_front();
            }
            const Block block = reader.Next(slots[slot]);
            {
                const std::lock_guard lock(mutex);
                filled.push_back({block, slot});
            }
            changed.notify_all();
            if (block.last) return;
        }
    };
    std::thread readerThread;
    try {
        const AsyncSignalsBlocked masked;
        readerThread = std::thread(readAhead);
    } catch (const std::system_error&) {
        return std::nullopt;
    }

    std::optional<StepResult> ended;
    while (!ended) {
        Filled next;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !filled.empty(); });
            next = filled.front();
            filled.pop_front();
        }
        ended = writer.Put(next.block, slots[next.slot]);
        {
            const std::lock_guard lock(mutex);
            freeSlots.push_back(next.slot);
            if (ended) cancelled = true;
        }
        changed.notify_all();
    }
    readerThread.join();
    return ended;
}
