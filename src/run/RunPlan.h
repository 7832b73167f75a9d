// What a conversion run will do, decided before anything is written: whether the input
// converts at all, the block size, how many sample bytes it reads, and the output's format
// and layout. Everything that can refuse a run refuses here.
#pragma once

#include <cstdint>
#include <optional>

#include "run/ConversionKind.h"
#include "run/InputFormat.h"
#include "run/Outcome.h"
#include "run/OutputLayout.h"
#include "run/OutputShape.h"

// What the header reader found that a run needs.
struct StreamFacts {
    SampleFormat format;
    bool dataChunkFound = false;
    uint32_t dataSize = 0;
    std::optional<uint64_t> ds64DataSize;
    int64_t sampleDataStart = 0;
};

// The sample bytes a stream of unknown length is taken to have: as many as it brings.
constexpr int64_t kUnknownLength = INT64_MAX / 2;

// The bytes from `start` to the end of the open file `fd` as it is now (0 when it ends
// before), or kUnknownLength for no file (fd < 0: a stream); -1 when the file cannot say.
int64_t BytesAfter(int fd, int64_t start);

// What a run does with an output that the 32-bit sizes of RIFF cannot describe.
enum class PastRiff {
    Rf64,    // writes it as RF64
    Open,    // RIFF whose sizes say "to the end" once they no longer fit (RIFF readers only)
    Refuse,  // refuses it with OutputTooLarge, for players that read RIFF only
};

// Where the output goes: a file whose header is rewritten after every block, or a stream
// that gets its header once, at its start: standard output sent to a regular file, or a
// pipe (or anything else that is no regular file).
enum class OutputSink { File, RegularStream, Pipe };

// The sink of a stream on `fd`: RegularStream or Pipe; File for no stream (fd < 0).
OutputSink SinkOf(int fd);

// The input of a run that is resampled: the block loop reads the resampler's 32-bit samples
// at the output's rate (RunBlocks puts it over the input), which reads these.
struct ResampledInput {
    InputFrame frame;  // the input's own
    int32_t rate = 0;
    int64_t sampleDataStart = 0;
    int64_t bytes = 0;  // the sample bytes to resample; kUnknownLength for a stream's
};

struct RunPlan {
    // The conversion, bound to the frame that the block loop reads (its channel count and
    // sample bytes): the input's, or the resampler's.
    ConversionKind kind = ConversionKind::SameChannels();
    OutputFormat format;
    const OutputLayout* layout = &RiffLayout();  // RIFF, or another past its sizes
    int framesPerBlock = 0;
    int blockReadBytes = 0;       // the bytes each block read asks for (logged as read_size0)
    int64_t sampleDataStart = 0;  // where the samples start in the input
    int64_t claimedBytes = -1;    // what the header promised, -1 for nothing
    int64_t bytesLeft = 0;        // the sample bytes there are to read
    // The length limit: the run ends after the first block that takes the frames written
    // past it; <= 0 for no limit. The one place that holds it: BytesToConvert turns it into
    // the bytes a run reads.
    int64_t limitFrames = -1;
    // Whether the input's length was known (a file): the output's size is then known too.
    bool lengthKnown = false;
    // A stream that RF64 was refused for, converted only as far as a RIFF file can describe:
    // whatever it holds after that is not read.
    bool cutWhereRiffEnds = false;
    // Set when the input is resampled: the offsets and bytes above are then the
    // resampler's, from 0, and the output's rate (format.freq) is not the input's.
    std::optional<ResampledInput> resampled;
    // The bytes of the chunks the output holds before its data chunk (kept tags, pad bytes
    // included), which its sizes count besides the samples.
    uint64_t leadingChunkBytes = 0;

    // Of bytesLeft, what the length limit lets through: whole blocks up to the first that
    // takes the frames past the limit.
    int64_t BytesToConvert() const;
    // The output's sample bytes when the run reads BytesToConvert(); INT64_MAX for a stream
    // that is read to its end, whatever it holds.
    int64_t PlannedDataBytes() const;
    // The bytes of the output file when the run writes PlannedDataBytes(): the layout's
    // header (its JUNK or ds64 chunk included), the leading chunks and the samples.
    uint64_t PlannedFileBytes() const;
    // `inputBytes` of the input's samples as the bytes the block loop reads: the same
    // without resampling, the resampler's bytes for them with it (kUnknownLength and
    // negative counts as they are).
    int64_t ReadBytesOf(int64_t inputBytes) const;
    // The work buffer the block loop needs: a block, expanded in place to its output.
    size_t BufferBytes() const { return kind.BufferBytes(); }
};

// Plans a run of `kind` over `facts` with `available` sample bytes after the first one
// (kUnknownLength for a stream) and the frame limit `frameLimit` (frames of the input),
// into `sink`, for an output with `leadingChunkBytes` of chunks before its samples. The
// output is RIFF when its planned size (the chunks counted) fits the 32-bit sizes. Past them
// (or when a stream input names no length) `pastRiff` chooses: RF64 for a file input, RIFF
// with room for ds64 for a stream input to a file; RIFF that says "to the end"; or a
// refusal of a file input and a stream input cut where RIFF ends (cutWhereRiffEnds). A
// pipe never gets RF64: its header says "to the end" instead. `shape` may ask for another
// rate (the input is then resampled, and the limit counts the frames at the new rate that
// its frames take) and more channels. Refusals: NoDataChunk, BadChannelCount (also for
// fewer channels in `shape` than the conversion makes), UnsupportedWidth,
// FourChannelNeedsStereo, OutputTooLarge.
Result PlanRun(const ConversionKind& kind, const StreamFacts& facts, int64_t available,
               int64_t frameLimit, RunPlan& plan, PastRiff pastRiff = PastRiff::Rf64,
               OutputSink sink = OutputSink::File, const OutputShape& shape = {},
               uint64_t leadingChunkBytes = 0);

// Packed samples that no WAV header describes (a decoded input), from offset 0: their frame
// (2, 3 or 4 bytes a sample) and rate.
struct PackedInput {
    InputFrame frame;
    int32_t freq = 0;
};

// Plans a run of `kind` over `input`, which holds `available` sample bytes (kUnknownLength
// when its length is not known), as PlanRun does for a header that claims no length.
// Refusals: those of PackedInputRefusal, OutputTooLarge.
Result PlanPackedRun(const ConversionKind& kind, const PackedInput& input, int64_t available,
                     int64_t frameLimit, RunPlan& plan, PastRiff pastRiff = PastRiff::Rf64,
                     OutputSink sink = OutputSink::File, const OutputShape& shape = {},
                     uint64_t leadingChunkBytes = 0);
