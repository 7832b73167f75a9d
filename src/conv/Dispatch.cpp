#include "conv/Dispatch.h"

#include <array>

#include "conv/Kernels.h"

#if CONV_NEON_KERNELS && defined(__arm__)
#include <sys/auxv.h>
#endif

namespace conv {

namespace {

#if CONV_X86_KERNELS
bool CpuHasSsse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

// The AVX2 kernels leave their front items to the SSSE3 ones.
bool CpuHasAvx2() { return CpuHasSsse3() && __builtin_cpu_supports("avx2"); }
#endif

#if CONV_NEON_KERNELS
// 64-bit ARM always has NEON; 32-bit ARM reports it among the hardware capabilities.
bool CpuHasNeon() {
#if defined(__arm__)
#ifdef HWCAP_ARM_NEON
    constexpr unsigned long kNeon = HWCAP_ARM_NEON;
#else
    constexpr unsigned long kNeon = 1ul << 12;  // the kernel's HWCAP_NEON
#endif
    return (getauxval(AT_HWCAP) & kNeon) != 0;
#else
    return true;
#endif
}
#endif

bool Always() { return true; }

struct SetRow {
    const KernelSet* set;
    bool (*runsHere)();
};

// Best first.
constexpr SetRow kSetRows[] = {
#if CONV_X86_KERNELS
    {&kAvx2Kernels, CpuHasAvx2},
    {&kSsse3Kernels, CpuHasSsse3},
#endif
#if CONV_NEON_KERNELS
    {&kNeonKernels, CpuHasNeon},
#endif
    {&kPortableKernels, Always},
};

constexpr auto kSets = [] {
    std::array<const KernelSet*, std::size(kSetRows)> sets{};
    for (size_t i = 0; i < sets.size(); ++i) sets[i] = kSetRows[i].set;
    return sets;
}();

}  // namespace

std::span<const KernelSet* const> KernelSets() { return kSets; }

bool RunsHere(const KernelSet& set) {
    for (const SetRow& row : kSetRows)
        if (row.set == &set) return row.runsHere();
    return false;
}

const KernelSet& BestKernelSet() {
    static const KernelSet& best = []() -> const KernelSet& {
        for (const SetRow& row : kSetRows)
            if (row.runsHere()) return *row.set;
        return kPortableKernels;
    }();
    return best;
}

const char* NameOf(const KernelSet& set) { return set.name; }

}  // namespace conv
