#include "conv/FourChannelTransform.h"

#include "conv/Dispatch.h"
#include "conv/InputWidths.h"
#include "conv/Kernels.h"
#include "conv/SampleCodec.h"

namespace conv {

namespace {

// Writes the input sample at `src` (sampleBytes bytes) widened to 32 bits at `dst`, from the
// top byte down, reading each input byte just before the output byte it goes to.
void WriteWidened(uint8_t* buffer, size_t dst, size_t src, int sampleBytes) {
    if (sampleBytes == 3) {
        buffer[dst + 3] = buffer[src + 2];
        buffer[dst + 2] = buffer[src + 1];
        buffer[dst + 1] = buffer[src + 0];
        buffer[dst + 0] = 0;
    } else if (sampleBytes == 4) {
        for (int j = 3; j >= 0; --j) buffer[dst + j] = buffer[src + j];
    } else {
        buffer[dst + 3] = buffer[src + 1];
        buffer[dst + 2] = buffer[src + 0];
        buffer[dst + 1] = 0;
        buffer[dst + 0] = 0;
    }
}

// The 32-bit sample at `src` on the 16-bit scale with its low bit cleared, exactly.
double Sample32ToEvenReal(const uint8_t* src) {
    const uint32_t word = (uint32_t{src[0]} & 0xFEu) | (uint32_t{src[1]} << 8) |
                          (uint32_t{src[2]} << 16) | (uint32_t{src[3]} << 24);
    return static_cast<double>(static_cast<int32_t>(word)) * (1.0 / 65536.0);
}

void WriteBytes(uint8_t* buffer, size_t dst, const uint8_t* value) {
    for (int j = 3; j >= 0; --j) buffer[dst + j] = value[j];
}

bool Takes(int inSampleBytes, const FourChannelOptions& options) {
    return TakesInputSampleBytes(inSampleBytes) && options.ch34Row < std::size(kCh34Modes);
}

}  // namespace

bool ExpandTo4chReference(uint8_t* buffer, size_t frames, int inSampleBytes,
                          const FourChannelOptions& options) {
    if (!Takes(inSampleBytes, options)) return false;
    const Ch34ModeRow& mode = kCh34Modes[options.ch34Row];
    const size_t inFrameBytes = 2 * static_cast<size_t>(inSampleBytes);
    constexpr int kChannels = 2;
    for (size_t f = frames; f-- > 0;) {
        const size_t left = inFrameBytes * f;
        const size_t right = left + inSampleBytes;
        const size_t out = 16 * f;

        double a;
        double b;
        if (inSampleBytes == 3) {
            a = Sample24ToReal(buffer + left);
            b = Sample24ToReal(buffer + right);
        } else if (inSampleBytes == 4) {
            a = Sample32ToEvenReal(buffer + left);
            b = Sample32ToEvenReal(buffer + right);
        } else {
            a = static_cast<int16_t>(buffer[left] | (buffer[left + 1] << 8));
            b = static_cast<int16_t>(buffer[right] | (buffer[right + 1] << 8));
        }
        double sum = 0.0;
        sum = a + sum;
        sum = b + sum;
        const double mean = sum / kChannels;
        uint8_t mono[4];
        uint8_t inverted[4];
        RealToSample32(mono, mean);
        RealToSample32(inverted, mean * -1.0);

        // Channel 4, 3, 2, 1, each from its top byte down.
        auto writeSource = [&](size_t dst, Ch34Source source) {
            switch (source) {
            case Ch34Source::Left:
                return WriteWidened(buffer, dst, left, inSampleBytes);
            case Ch34Source::Right:
                return WriteWidened(buffer, dst, right, inSampleBytes);
            case Ch34Source::Mono:
                return WriteBytes(buffer, dst, mono);
            case Ch34Source::NegatedMono:
                return WriteBytes(buffer, dst, inverted);
            }
        };
        writeSource(out + 12, mode.ch4);
        writeSource(out + 8, mode.ch3);
        if (options.zeroCh12) {
            for (int j = 7; j >= 0; --j) buffer[out + j] = 0;
        } else {
            WriteWidened(buffer, out + 4, right, inSampleBytes);
            WriteWidened(buffer, out + 0, left, inSampleBytes);
        }
    }
    return true;
}

bool ExpandTo4chUsing(const KernelSet& set, uint8_t* buffer, size_t frames, int inSampleBytes,
                      const FourChannelOptions& options) {
    if (!Takes(inSampleBytes, options)) return false;
    const int zero = options.zeroCh12 ? 1 : 0;
    for (const KernelSet* s = &set; s != nullptr; s = s->narrower) {
        const FourChKernels& kernels = inSampleBytes == 4   ? s->fourCh32
                                       : inSampleBytes == 3 ? s->fourCh24
                                                            : s->fourCh16;
        // A set without kernels of this width leaves every frame to the narrower ones.
        if (const Kernel kernel = kernels.byRow[zero][options.ch34Row])
            frames = kernel(buffer, frames);
    }
    return true;
}

bool ExpandTo4ch(uint8_t* buffer, size_t frames, int inSampleBytes,
                 const FourChannelOptions& options) {
    return ExpandTo4chUsing(BestKernelSet(), buffer, frames, inSampleBytes, options);
}

}  // namespace conv
