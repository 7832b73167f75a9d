// The block loop of a conversion on its own, one way or the other: "serial" runs every block
// on this thread, "piped" lets a second thread read ahead whenever the process may use two
// CPUs. The benchmark sets both against each other and against the command line's own
// choice. Same channels, or "-4" for four channels (stereo on 3/4).
// Usage: block_loop INPUT OUTPUT serial|piped [-4]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "run/BlockPipeline.h"
#include "run/RunBlocks.h"
#include "run/RunPlan.h"
#include "wav/HeaderReader.h"

int main(int argc, char** argv) {
    const bool piped = argc >= 4 && std::strcmp(argv[3], "piped") == 0;
    if ((argc != 4 && argc != 5) || (!piped && std::strcmp(argv[3], "serial") != 0) ||
        (argc == 5 && std::strcmp(argv[4], "-4") != 0)) {
        std::fprintf(stderr, "usage: block_loop INPUT OUTPUT serial|piped [-4]\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY);
    if (in < 0) {
        std::perror(argv[1]);
        return 1;
    }
    wav::FileSource source(in);
    const wav::Header header = wav::ReadHeader(source);
    const StreamFacts facts{{header.formatTag, header.subFormat, header.sampleRate, header.channels,
                             header.blockAlign, header.bitsPerSample},
                            header.dataChunkFound,
                            header.dataSize,
                            header.ds64DataSize,
                            header.sampleStart};
    const ConversionKind kind =
        argc == 5 ? ConversionKind::FourChannels({}) : ConversionKind::SameChannels();
    RunPlan plan;
    if (const Result planned = PlanRun(kind, facts, BytesAfter(in, header.sampleStart), -1, plan);
        !planned.Ok()) {
        std::fprintf(stderr, "block_loop: %s: the plan refuses it\n", argv[1]);
        return 1;
    }
    OutputFile output;
    Result result = output.Create(argv[2], *plan.layout, plan.format);
    if (result.Ok()) result = output.Place(std::nullopt, std::nullopt);
    const WorkBuffer buffer(kind.BufferBytes());
    RunHooks hooks;
    hooks.readAhead = piped;
    if (result.Ok()) result = RunBlocks(source, output, plan, buffer, hooks);
    if (result.outcome != Outcome::Converted) {
        std::fprintf(stderr, "block_loop: %s: failed (errno %d)\n", argv[2], result.error);
        return 1;
    }
    return 0;
}
