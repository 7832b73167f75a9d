// The claims of one run's outputs, judged in input order across threads: a later input that
// comes first waits for the earlier ones, and an input that ended without a claim lets the
// later ones go on.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <future>

#include "Waits.h"
#include "cli/OutputClaims.h"

namespace {

const NamePlace kPlace{1, 2, "x_32bit.wav"};
const NamePlace kOther{1, 2, "y_32bit.wav"};

// Claims from a thread of its own; `returned` tells whether it is still waiting.
struct Claimer {
    Claimer(OutputClaims& claims, size_t index, const NamePlace& place)
        : result(std::async(std::launch::async, [&claims, index, place, this] {
              tid = static_cast<pid_t>(::syscall(SYS_gettid));
              auto holder = claims.Claim(index, place);
              returned = true;
              return holder;
          })) {}
    // Waits until the claim has returned or its thread sleeps: in Claim, which waits for
    // the inputs before it (nothing else on the thread waits). True when it returned.
    bool ReturnsBeforeItWaits() const {
        EXPECT_TRUE(kit::WaitUntil([this] {
            return returned || (tid != 0 && kit::ThreadSleeps(::getpid(), tid));
        })) << "the claim neither returned nor waited";
        return returned;
    }
    std::atomic<pid_t> tid{0};
    std::atomic<bool> returned{false};
    std::future<std::optional<size_t>> result;
};

TEST(OutputClaims, TheEarlierInputKeepsTheNameWhicheverComesFirst) {
    OutputClaims claims(3);
    Claimer later(claims, 2, kPlace);
    Claimer middle(claims, 1, kOther);
    EXPECT_FALSE(later.ReturnsBeforeItWaits()) << "judged before the inputs before it had claimed";
    EXPECT_FALSE(middle.ReturnsBeforeItWaits());
    EXPECT_EQ(claims.Claim(0, kPlace), std::nullopt);
    EXPECT_EQ(middle.result.get(), std::nullopt);
    EXPECT_EQ(later.result.get(), std::optional<size_t>(0));
}

TEST(OutputClaims, AnInputThatEndsWithoutAClaimHoldsNothing) {
    OutputClaims claims(3);
    Claimer later(claims, 2, kPlace);
    claims.Settle(0);
    EXPECT_FALSE(later.ReturnsBeforeItWaits()) << "judged before input 1 had settled";
    claims.Settle(1);
    EXPECT_EQ(later.result.get(), std::nullopt);
    claims.Settle(2);  // after its claim: the claim stays
    EXPECT_EQ(claims.Claim(0, kPlace), std::nullopt) << "an input claims once";
}

}  // namespace
