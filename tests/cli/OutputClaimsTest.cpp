// The claims of one run's outputs, judged in input order across threads: a later input that
// comes first waits for the earlier ones, and an input that ended without a claim lets the
// later ones go on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "cli/OutputClaims.h"

namespace {

using namespace std::chrono_literals;

const NamePlace kPlace{1, 2, "x_32bit.wav"};
const NamePlace kOther{1, 2, "y_32bit.wav"};

// Claims from a thread of its own; `returned` tells whether it is still waiting.
struct Claimer {
    Claimer(OutputClaims& claims, size_t index, const NamePlace& place)
        : result(std::async(std::launch::async, [&claims, index, place, this] {
              auto holder = claims.Claim(index, place);
              returned = true;
              return holder;
          })) {}
    std::atomic<bool> returned{false};
    std::future<std::optional<size_t>> result;
};

TEST(OutputClaims, TheEarlierInputKeepsTheNameWhicheverComesFirst) {
    OutputClaims claims(3);
    Claimer later(claims, 2, kPlace);
    Claimer middle(claims, 1, kOther);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(later.returned) << "judged before the inputs before it had claimed";
    EXPECT_FALSE(middle.returned);
    EXPECT_EQ(claims.Claim(0, kPlace), std::nullopt);
    EXPECT_EQ(middle.result.get(), std::nullopt);
    EXPECT_EQ(later.result.get(), std::optional<size_t>(0));
}

TEST(OutputClaims, AnInputThatEndsWithoutAClaimHoldsNothing) {
    OutputClaims claims(3);
    Claimer later(claims, 2, kPlace);
    claims.Settle(0);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(later.returned);
    claims.Settle(1);
    EXPECT_EQ(later.result.get(), std::nullopt);
    claims.Settle(2);  // after its claim: the claim stays
    EXPECT_EQ(claims.Claim(0, kPlace), std::nullopt) << "an input claims once";
}

}  // namespace
