// Small helpers shared by the conversion tests: byte vectors, their printing, the kernel
// sets and the ways to run an expansion.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "TestKit.h"
#include "conv/Dispatch.h"

namespace conv_test {

using kit::Bytes;
using kit::Hex;
using kit::RandomBytes;

// Every kernel set built into the program, the portable one included, as test parameters.
inline std::vector<const conv::KernelSet*> AllKernelSets() {
    const auto sets = conv::KernelSets();
    return {sets.begin(), sets.end()};
}

inline std::string KernelSetName(const ::testing::TestParamInfo<const conv::KernelSet*>& info) {
    return conv::NameOf(*info.param);
}

// One way to run an expansion: the reference, the dispatching entry point or one kernel set
// (`set`, which the CPU may lack), as a test parameter.
template <typename Run>
struct Way {
    std::string name;
    const conv::KernelSet* set;  // nullptr for the reference and the entry point
    Run run;
};

template <typename Run>
void PrintTo(const Way<Run>& way, std::ostream* os) {
    *os << way.name;
}

}  // namespace conv_test

namespace conv {

// Kernel-set parameters print as their names.
inline void PrintTo(const KernelSet* set, std::ostream* os) { *os << NameOf(*set); }

}  // namespace conv

// Skips the running test when this CPU lacks `set`, so that the run lists it as skipped
// instead of leaving it out unseen.
#define CONV_SKIP_UNLESS_RUNS_HERE(set)              \
    if ((set) != nullptr && !conv::RunsHere(*(set))) \
    GTEST_SKIP() << conv::NameOf(*(set)) << " kernels: this CPU lacks them"
