// What a kernel set is, for the files that define one: the portable kernels in
// PortableKernels.cpp and an override per instruction set in x86/ and arm/. The transforms
// run a set through Dispatch.h. A new set is its file, its declaration at the end of this
// header, its row in the table of Dispatch.cpp and its line in CMakeLists.txt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "conv/Ch34Modes.h"

// Which instruction-set files have kernels in this build. The kernels assume little-endian
// lanes. x86 needs the compilers' target attributes; 32-bit ARM needs the hard-float ABI,
// and either NEON for the whole build or GCC's target attribute for the NEON functions alone.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define CONV_X86_KERNELS 1
#else
#define CONV_X86_KERNELS 0
#endif

#if defined(__aarch64__) && defined(__ARM_NEON) && !defined(__AARCH64EB__)
#define CONV_NEON_KERNELS 1
#elif defined(__arm__) && defined(__ARM_PCS_VFP) && !defined(__ARMEB__) && \
    (defined(__ARM_NEON) || (defined(__GNUC__) && !defined(__clang__)))
#define CONV_NEON_KERNELS 1
#else
#define CONV_NEON_KERNELS 0
#endif

namespace conv {

// A kernel expands, in place, the last whole groups of `count` items (samples, or stereo
// frames) at the start of `buffer`, from the last group towards the first, each group's
// input loaded before its output is stored. It returns how many items in front it left,
// which the set's `narrower` set then takes; a set without a narrower one leaves none.
//
// Why that order is safe: a group's output starts at or beyond its input's start, and the
// groups in front of it keep their input below that start, so nothing is read after it is
// overwritten.
using Kernel = size_t (*)(uint8_t* buffer, size_t count);

inline constexpr size_t kModeRows = std::size(kCh34Modes);

// The four-channel kernels of one set and one sample width: one per row of kCh34Modes,
// with channels 1 and 2 kept (byRow[0]) or silent (byRow[1]). A set may leave a width's
// table empty (all nullptr): its narrower sets then take every frame of that width.
struct FourChKernels {
    Kernel byRow[2][kModeRows];
};

struct KernelSet {
    const char* name;
    const KernelSet* narrower;  // takes the items this set leaves, or nullptr
    Kernel s32From24;           // same-channel expansion, count in samples
    Kernel s32From16;
    FourChKernels fourCh24;  // four-channel expansion, count in stereo frames
    FourChKernels fourCh16;
    // 32-bit input: only the portable set has these so far. Its same-channel conversion is
    // the identity and needs no kernel.
    FourChKernels fourCh32;
};

// Whether a channel-3/4 source is an input channel rather than the mono mix or its negation.
constexpr bool IsInputChannel(Ch34Source s) {
    return s == Ch34Source::Left || s == Ch34Source::Right;
}

// Family::Run<ch3, ch4, zeroCh12> for every row of the mode table, so that a kernel file
// names no mode: a new row is built into every set from its two source columns.
template <class Family, size_t... Row>
constexpr FourChKernels FourChKernelsOf(std::index_sequence<Row...>) {
    return {{{&Family::template Run<kCh34Modes[Row].ch3, kCh34Modes[Row].ch4, false>...},
             {&Family::template Run<kCh34Modes[Row].ch3, kCh34Modes[Row].ch4, true>...}}};
}

template <class Family>
constexpr FourChKernels FourChKernelsOf() {
    return FourChKernelsOf<Family>(std::make_index_sequence<kModeRows>());
}

// The sets; each is defined in its own file and listed, with the CPU check it needs, in
// Dispatch.cpp.
extern const KernelSet kPortableKernels;
#if CONV_X86_KERNELS
extern const KernelSet kSsse3Kernels;
extern const KernelSet kAvx2Kernels;
#endif
#if CONV_NEON_KERNELS
extern const KernelSet kNeonKernels;
#endif

}  // namespace conv
