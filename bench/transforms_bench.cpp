// Times the in-place expansions on one conversion block against a plain copy of the
// output's size. The transforms run again and again on the same buffer: their work does
// not depend on the sample values, so the already-expanded bytes serve as input as well.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "conv/Dispatch.h"
#include "conv/FourChannelTransform.h"
#include "conv/S32Transform.h"

namespace {

constexpr size_t kBlockSamples = 65536;  // same-channel block: 65536 samples
constexpr size_t kBlockFrames = 32768;   // four-channel block: 32768 stereo frames

std::vector<uint8_t> RandomBuffer(size_t n) {
    std::mt19937 rng(12345);
    std::vector<uint8_t> b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// The baseline: a copy of the output's size. The second argument shifts the destination
// from the source's alignment; some copy routines are much slower when the two are aligned
// alike modulo 4 KiB, so both are shown.
void Memcpy(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    const size_t shift = static_cast<size_t>(state.range(1));
    std::vector<uint8_t> src = RandomBuffer(bytes);
    std::vector<uint8_t> dst(bytes + shift);
    for (auto _ : state) {
        std::memcpy(dst.data() + shift, src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(Memcpy)
    ->Args({4 * kBlockSamples, 0})
    ->Args({4 * kBlockSamples, 64})
    ->Args({16 * kBlockFrames, 0})
    ->Args({16 * kBlockFrames, 64});

template <typename Fn>
void RunS32(benchmark::State& state, int width, Fn fn) {
    std::vector<uint8_t> buffer = RandomBuffer(4 * kBlockSamples);
    for (auto _ : state) {
        fn(buffer.data(), kBlockSamples, width);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 4 * kBlockSamples));
}

template <typename Fn>
void Run4ch(benchmark::State& state, int width, const conv::FourChannelOptions& options, Fn fn) {
    std::vector<uint8_t> buffer = RandomBuffer(16 * kBlockFrames);
    for (auto _ : state) {
        fn(buffer.data(), kBlockFrames, width, options);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 16 * kBlockFrames));
}

void RegisterAll() {
    for (int width : {3, 2}) {
        const std::string w = width == 3 ? "24" : "16";
        benchmark::RegisterBenchmark(
            ("ExpandToS32/" + w + "/reference").c_str(),
            [width](benchmark::State& s) { RunS32(s, width, conv::ExpandToS32Reference); });
        benchmark::RegisterBenchmark(
            ("ExpandToS32/" + w + "/dispatched").c_str(),
            [width](benchmark::State& s) { RunS32(s, width, conv::ExpandToS32); });
        for (const conv::KernelSet* set : conv::KernelSets()) {
            if (!conv::RunsHere(*set)) continue;
            benchmark::RegisterBenchmark(("ExpandToS32/" + w + "/" + conv::NameOf(*set)).c_str(),
                                         [width, set](benchmark::State& s) {
                                             RunS32(s, width, [set](uint8_t* b, size_t n, int bw) {
                                                 conv::ExpandToS32Using(*set, b, n, bw);
                                             });
                                         });
        }
        for (size_t mode : {0, 1, 2}) {
            const conv::FourChannelOptions options{mode == 1, mode};
            const std::string m =
                w + "/mode" + std::to_string(mode) + (options.zeroCh12 ? "z" : "");
            benchmark::RegisterBenchmark(("ExpandTo4ch/" + m + "/reference").c_str(),
                                         [width, options](benchmark::State& s) {
                                             Run4ch(s, width, options, conv::ExpandTo4chReference);
                                         });
            benchmark::RegisterBenchmark(("ExpandTo4ch/" + m + "/dispatched").c_str(),
                                         [width, options](benchmark::State& s) {
                                             Run4ch(s, width, options, conv::ExpandTo4ch);
                                         });
            for (const conv::KernelSet* set : conv::KernelSets()) {
                if (!conv::RunsHere(*set)) continue;
                benchmark::RegisterBenchmark(
                    ("ExpandTo4ch/" + m + "/" + conv::NameOf(*set)).c_str(),
                    [width, options, set](benchmark::State& s) {
                        Run4ch(
                            s, width, options,
                            [set](uint8_t* b, size_t n, int bw, const conv::FourChannelOptions& o) {
                                conv::ExpandTo4chUsing(*set, b, n, bw, o);
                            });
                    });
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
