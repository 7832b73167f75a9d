#include "run/InputFormat.h"

int InputSampleBytes(int16_t channel, int16_t nblock, int16_t nbit) {
    if (channel < 1) return 0;
    const int bytesPerSample = nblock / channel;
    if (nbit == 24 && bytesPerSample == 3) return 3;
    if (nbit == 16 && bytesPerSample == 2) return 2;
    return 0;
}

Outcome InputSelectionOutcome(int16_t channel, int16_t nblock, int16_t nbit) {
    if (channel != 2) return Outcome::NotStereo;
    return InputSampleBytes(channel, nblock, nbit) != 0 ? Outcome::Done
                                                        : Outcome::UnsupportedFormat;
}

Outcome ConversionRefusal(bool fourChannel, bool dataChunkFound, int16_t channel, int16_t nblock,
                          int16_t nbit) {
    if (!dataChunkFound) return Outcome::NoDataChunk;
    if (channel < 1) return Outcome::BadChannelCount;
    if (InputSampleBytes(channel, nblock, nbit) == 0) return Outcome::UnsupportedWidth;
    if (fourChannel && channel != 2) return Outcome::FourChannelNeedsStereo;
    return Outcome::Done;
}
