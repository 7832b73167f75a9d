#include "run/BlockPipeline.h"

#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/vfs.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Four buffers: one being written and up to three read ahead, so that a write that takes
// longer than usual (the page cache making room, say) does not stall the reading side.
constexpr int kRingBuffers = 4;
// The writer, when it has to wait, sleeps until two blocks are there. The reader, which is
// the faster side, sleeps until the writer has begun the last block read, so that it is
// woken once for every three blocks (fewer wake-ups cost less CPU than one for every two;
// the pipeline's CPU time beside the serial loop's is in bench/results/) and still reads the
// next one while that block is written.
static_assert(kRingBuffers >= 4, "three slots freed for each wake-up of the reader");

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

// A count of blocks that one thread hands the other: it raises the count, the other waits
// until the count says its next block (or slot) is there. A wait sleeps on a condition
// variable, so that it costs no CPU (a spinning wait took as much as the pipeline saved),
// and once asleep it is woken only when the count has gone as far as the waiting side
// asked, past what it needed: one wake-up for several blocks instead of one for each.
class HandOverCount {
public:
    // Raises the count; `final`: nothing more is raised, and every wait ends.
    void Raise(bool final = false) {
        bool wake = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++value_;
            final_ = final_ || final;
            wake = waiting_ && (final_ || Reached(wakeAt_));
        }
        if (wake) raised_.notify_one();
    }
    // Returns at once when the count has reached `needed` (or the final raise came); else
    // sleeps until it reaches `wakeAt`, at or past `needed`, or the final raise.
    void WaitFor(uint32_t needed, uint32_t wakeAt) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (final_ || Reached(needed)) return;
        waiting_ = true;
        wakeAt_ = wakeAt;
        raised_.wait(lock, [&] { return final_ || Reached(wakeAt_); });
        waiting_ = false;
    }

private:
    // Compared as a difference, so that the count may wrap.
    bool Reached(uint32_t target) const { return static_cast<int32_t>(value_ - target) >= 0; }

    std::mutex mutex_;
    std::condition_variable raised_;
    uint32_t value_ = 0;
    uint32_t wakeAt_ = 0;
    bool waiting_ = false;
    bool final_ = false;
};

// The file systems on which the benchmark shows the pipeline ahead of the serial loop
// (EXT4_SUPER_MAGIC is ext2's and ext3's too).
constexpr decltype(statfs::f_type) kReadAheadFileSystems[] = {EXT4_SUPER_MAGIC, TMPFS_MAGIC};

}  // namespace

bool ReadAheadPays(const RunPlan& plan, int inputFd) {
    struct statfs where {};
    if (plan.BytesToConvert() < kReadAheadMinBytes || ::fstatfs(inputFd, &where) != 0) return false;
    for (const auto kind : kReadAheadFileSystems)
        if (where.f_type == kind) return true;
    return false;
}

bool DecodedReadAheadPays(const RunPlan& plan) {
    return plan.BytesToConvert() >= kDecodedReadAheadMinBytes;
}

std::optional<Result> RunPipelined(BlockReader& reader, BlockWriter& writer,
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

    // Each side needs one block (or slot); once it has to wait, the reader waits until the
    // writer has begun the last block read, the writer until two blocks are there.
    auto readAhead = [&] {
        for (uint32_t next = 0;; ++next) {
            consumed.WaitFor(next - kRingBuffers + 1, next - 1);
            if (cancelled.load(std::memory_order_acquire)) return;
            const size_t slot = next % kRingBuffers;
            blocks[slot] = reader.Read(slots[slot]);
            const bool last = blocks[slot].last;
            produced.Raise(last);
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

    std::optional<Result> ended;
    for (uint32_t next = 0; !ended; ++next) {
        produced.WaitFor(next + 1, next + 2);
        const size_t slot = next % kRingBuffers;
        reader.Expand(blocks[slot], slots[slot]);
        ended = writer.Put(blocks[slot], slots[slot]);
        if (ended) cancelled.store(true, std::memory_order_release);
        consumed.Raise(ended.has_value());
    }
    readerThread.join();
    return ended;
}
