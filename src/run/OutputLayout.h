// How an output file's header is laid out: its bytes for an amount of samples, and which of
// them change as the samples grow, so that one write after every block keeps the header
// true. One layout per container: the 46-byte RIFF header, RF64 for the outputs that its
// 32-bit sizes cannot describe, RIFF that says "to the end" past them (for readers of RIFF
// only), and RIFF with room for ds64 that turns into RF64 when it must (for an output whose
// length is not known at its start). Chunks that an output keeps besides its samples (the
// input's tags) stand between the header's fmt chunk and its data chunk, and every layout's
// RIFF size counts them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The output's samples are signed 32-bit little-endian whatever the input's width: the one
// place that says how wide they are.
constexpr int kOutputSampleBytes = 4;

// What the header says of the samples besides their amount.
struct OutputFormat {
    int16_t outChannels = 0;
    int32_t freq = 0;
    // The bytes of one frame, a sample for each channel (the fmt chunk's block align).
    int64_t FrameBytes() const { return int64_t{outChannels} * kOutputSampleBytes; }
};

class OutputLayout {
public:
    // Room for the header of every layout.
    static constexpr size_t kMaxHeaderBytes = 96;
    using HeaderBuffer = std::array<uint8_t, kMaxHeaderBytes>;
    // Where the size fields stand: the one range of the header that changes.
    struct Span {
        size_t offset = 0;
        size_t count = 0;
    };

    // Every header ends with the data chunk's id and size; an output's other chunks (its
    // kept tags) stand in the file between the bytes before them and the samples.
    static constexpr size_t kDataChunkHeaderBytes = 8;

    virtual ~OutputLayout() = default;
    virtual size_t HeaderBytes() const = 0;
    // Where the other chunks go: after the fmt chunk (and the JUNK or ds64 chunk), right
    // before the data chunk's id.
    size_t LeadingChunksOffset() const { return HeaderBytes() - kDataChunkHeaderBytes; }
    virtual Span SizeFields() const = 0;
    // Writes the whole header for `dataBytes` of samples in `frames` frames.
    virtual void WriteHeader(uint8_t* header, const OutputFormat& format, uint64_t dataBytes,
                             uint64_t frames) const = 0;
    // Sets only the size fields of a header that WriteHeader wrote; `chunkBytes` are the
    // bytes of the chunks before the data chunk, which the RIFF size counts too.
    virtual void SetSizes(uint8_t* header, uint64_t dataBytes, uint64_t frames,
                          uint64_t chunkBytes) const = 0;
    // Whether the sizes state these amounts exactly; false where they say "to the end".
    virtual bool StatesSizes(uint64_t dataBytes, uint64_t chunkBytes) const = 0;
};

// RIFF/WAVE: "RIFF", its 32-bit size, "WAVE", an 18-byte PCM fmt chunk, "data" and its
// 32-bit size; 46 bytes. The sizes stand in bytes 4 to 45 (the fmt chunk between them is
// rewritten with the same bytes, so that both sizes change in one write).
const OutputLayout& RiffLayout();

constexpr size_t kRiffHeaderBytes = 46;
constexpr size_t kRiffSizeOffset = 4;
constexpr size_t kFormTypeOffset = 8;  // "WAVE", in every layout
constexpr size_t kRiffFmtOffset = 12;  // the fmt chunk: id, size, 18-byte payload; then "data"
constexpr size_t kDataSizeOffset = 42;
// What the RIFF size counts besides the samples: "WAVE", the fmt chunk (8 + 18), "data" + size.
constexpr uint32_t kRiffSizeOverhead = 38;
// The largest sample data the two 32-bit size fields can describe.
constexpr uint64_t kMaxRiffDataBytes = 0xFFFFFFFFull - kRiffSizeOverhead;

// RF64 (RIFF with 64-bit sizes): "RF64", 0xFFFFFFFF, "WAVE", a 28-byte "ds64" chunk with
// the RIFF size, the data size and the frame count in 64 bits and an empty table, the same
// 18-byte fmt chunk as RIFF's, "data" and 0xFFFFFFFF; 82 bytes. The sizes stand in the
// three 64-bit fields, bytes 20 to 43.
const OutputLayout& Rf64Layout();

constexpr size_t kRf64HeaderBytes = 82;
constexpr size_t kDs64Offset = 12;          // the ds64 chunk's id and size
constexpr uint32_t kDs64PayloadBytes = 28;  // its three sizes and the table's length
constexpr size_t kDs64RiffSizeOffset = 20;  // 64 bits each: the RIFF size,
constexpr size_t kDs64DataSizeOffset = 28;  // the data size
constexpr size_t kDs64FramesOffset = 36;    // and the sample count (in frames)
constexpr size_t kDs64TableOffset = 44;     // the number of other chunks' sizes in ds64: 0
constexpr size_t kRf64FmtOffset = 48;       // the fmt chunk as in RIFF at kRiffFmtOffset
constexpr size_t kRf64DataSizeOffset = 78;  // 0xFFFFFFFF: the size is ds64's
// What the RIFF size counts besides the samples in both layouts of 82 bytes (RF64's 64-bit
// size, and the 32-bit one of RIFF with ds64's room): the header after its first 8 bytes.
constexpr uint64_t kRf64SizeOverhead = kRf64HeaderBytes - 8;

// RIFF's 46 bytes for readers that know RIFF only: the exact sizes while they fit, and
// 0xFFFFFFFF in both once the output passes them, which says "the samples go on to the end
// of the file or stream" (what writers of a stream of unknown length put there).
const OutputLayout& OpenRiffLayout();

constexpr uint32_t kSizeToTheEnd = 0xFFFFFFFFu;

// For an output whose length is not known when it starts: RIFF whose 28-byte "JUNK" chunk
// after "WAVE" (at kDs64Offset) keeps the room of ds64, then the fmt chunk, "data" and its
// size, where RF64 has them; 82 bytes, every byte of them in the size fields. Once the RIFF
// size no longer fits, the same header write turns it into Rf64Layout's header: "RF64", the
// JUNK chunk become ds64, the 32-bit sizes 0xFFFFFFFF.
const OutputLayout& GrowingLayout();

// The RIFF header for `dataBytes` bytes of 32-bit samples (dataBytes <= kMaxRiffDataBytes).
std::vector<uint8_t> OutputWavHeader(int16_t outChannels, int32_t freq, uint32_t dataBytes);
