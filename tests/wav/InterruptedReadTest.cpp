// A read from a stream whose writer has stalled, hit by a signal as the command line's
// wake-up hits it: it gives up once a stop was requested, and is resumed otherwise; in the
// header reader's part of the stream and in the samples that pass straight through.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <string>
#include <vector>

#include "TestKit.h"
#include "Waits.h"
#include "wav/StreamSource.h"

namespace {

using namespace std::chrono_literals;

// How many times the handler ran.
std::atomic<int> handled{0};
extern "C" void Count(int) { handled.fetch_add(1); }

struct ReadResult {
    ssize_t got = 0;
    int error = 0;
};

// Waits until thread `tid` of this process sleeps in a system call, or `read` is done.
bool SleepsOrEnds(pid_t tid, const std::future<ReadResult>& read) {
    return kit::WaitUntil([&] {
        return kit::ThreadSleeps(::getpid(), tid) ||
               read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

struct ReadCase {
    const char* name;
    bool stop;
    size_t count;  // one read of this many bytes at the start
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class InterruptedRead : public ::testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override {
        struct sigaction action {};
        action.sa_handler = Count;  // no SA_RESTART: the blocked read returns EINTR
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(::sigaction(SIGUSR1, &action, &before_), 0);
        ASSERT_EQ(::pipe(fds_), 0);
    }
    void TearDown() override {
        if (fds_[1] >= 0) ::close(fds_[1]);
        ::close(fds_[0]);
        ::sigaction(SIGUSR1, &before_, nullptr);
    }
    void Write(size_t count) {
        const std::string bytes(count, 'x');
        ASSERT_EQ(::write(fds_[1], bytes.data(), count), static_cast<ssize_t>(count));
    }

    int fds_[2] = {-1, -1};
    struct sigaction before_ {};
};

TEST_P(InterruptedRead, GivesUpOnlyOnceAStopWasRequested) {
    const bool stopRequested = GetParam().stop;
    const size_t count = GetParam().count;
    std::atomic<int> stop{0};
    wav::StreamSource source(fds_[0]);
    source.SetStopRequest(&stop);
    Write(10);  // the writer sends a little, then stalls

    std::atomic<pid_t> readerTid{0};
    std::promise<pthread_t> readerThread;
    std::future<ReadResult> read = std::async(std::launch::async, [&] {
        readerTid = static_cast<pid_t>(::syscall(SYS_gettid));
        readerThread.set_value(::pthread_self());
        std::vector<char> buffer(count);
        ReadResult result;
        result.got = source.ReadAt(0, buffer.data(), count);
        result.error = errno;
        return result;
    });
    const pthread_t reader = readerThread.get_future().get();
    ASSERT_TRUE(SleepsOrEnds(readerTid, read)) << "the read neither blocked nor ended";
    ASSERT_EQ(read.wait_for(0s), std::future_status::timeout) << "the read did not wait";

    if (stopRequested) stop = SIGINT;
    const int handledBefore = handled;
    ASSERT_EQ(::pthread_kill(reader, SIGUSR1), 0);
    if (stopRequested) {
        const bool ended = read.wait_for(30s) == std::future_status::ready;
        if (!ended) Write(count);  // do not leave the reader hanging
        ASSERT_TRUE(ended) << "the read went on after the stop";
        const ReadResult result = read.get();
        EXPECT_EQ(result.got, -1);
        EXPECT_EQ(result.error, EINTR);
    } else {
        // Once the signal was handled, the read is resumed: it sleeps again, not done.
        ASSERT_TRUE(kit::WaitUntil([&] { return handled > handledBefore; }))
            << "the signal never came";
        ASSERT_TRUE(SleepsOrEnds(readerTid, read));
        ASSERT_EQ(read.wait_for(0s), std::future_status::timeout) << "the read gave up";
        Write(count - 10);
        EXPECT_EQ(read.get().got, static_cast<ssize_t>(count));
    }
}

// 100 bytes are kept for the header reader; 1 MiB passes straight through.
INSTANTIATE_TEST_SUITE_P(Reads, InterruptedRead,
                         ::testing::Values(ReadCase{"HeaderStopped", true, 100},
                                           ReadCase{"HeaderResumed", false, 100},
                                           ReadCase{"SamplesStopped", true, 1 << 20},
                                           ReadCase{"SamplesResumed", false, 1 << 20}),
                         kit::ParamName);

}  // namespace
