#include "run/BlockPipeline.h"

#include <pthread.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>

namespace {

// Four buffers: one being written and up to three read ahead, so that a write that takes
// longer than usual (the page cache making room, say) does not stall the reading side.
constexpr int kRingBuffers = 4;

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

// A count that one thread raises and the other waits on. A wait spins a little before it
// sleeps: a block takes tens of microseconds, and waking a sleeping thread for every one of
// them costs about as much as the work the pipeline saves.
class HandOverCount {
public:
    uint32_t Load() const { return value_.load(std::memory_order_acquire); }
    void Raise() {
        value_.fetch_add(1, std::memory_order_release);
        value_.notify_one();
    }
    // Waits until `ready(value)` holds, or `cancelled` is set (the other thread raises the
    // count after it sets that); the value it saw last.
    template <class Ready>
    uint32_t WaitUntil(Ready ready, const std::atomic<bool>& cancelled) const {
        constexpr int kSpins = 256;
        for (int i = 0;; ++i) {
            const uint32_t seen = Load();
            if (ready(seen) || cancelled.load(std::memory_order_acquire)) return seen;
            if (i < kSpins) {
                Relax();
                continue;
            }
            value_.wait(seen, std::memory_order_acquire);
        }
    }

private:
    static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
        asm volatile("yield");
#endif
    }
    std::atomic<uint32_t> value_{0};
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

    // Block i goes through slot i % kRingBuffers: the reader fills a slot once the writer
    // has written the block that was there before.
    std::array<Block, kRingBuffers> blocks{};
    HandOverCount produced;
    HandOverCount consumed;
    std::atomic<bool> cancelled{false};

    auto readAhead = [&] {
        for (uint32_t next = 0;; ++next) {
            consumed.WaitUntil([&](uint32_t written) { return next - written < kRingBuffers; },
                               cancelled);
            if (cancelled.load(std::memory_order_acquire)) return;
            const size_t slot = next % kRingBuffers;
            blocks[slot] = reader.Next(slots[slot]);
            const bool last = blocks[slot].last;
            produced.Raise();
            if (last) return;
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
    for (uint32_t next = 0; !ended; ++next) {
        produced.WaitUntil([&](uint32_t read) { return read != next; }, cancelled);
        const size_t slot = next % kRingBuffers;
        ended = writer.Put(blocks[slot], slots[slot]);
        if (ended) cancelled.store(true, std::memory_order_release);
        consumed.Raise();
    }
    readerThread.join();
    return ended;
}
