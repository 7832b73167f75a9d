/*
 * Makes PCM input from a formula, runs it through a resampler and measures what comes out.
 * Resampled joins the middle steps: it wraps the packed bytes in a memory source, drains the
 * resampler through ReadResampled and decodes the result with S32AsDoubles. Callers then take one
 * channel with Channel and pass it to FitTone, Rms or ErrorRms, whose results Db turns into
 * decibels. The functions share no state, and samples stay interleaved until Channel separates
 * them.
 */
#include "ResampleSignals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <numbers>

#include "wav/ByteSource.h"

namespace media_test {

std::vector<uint8_t> PackedSignal(int sampleBytes, int channels, int64_t frames,
                                  const std::function<double(int, int64_t)>& signal) {
    // Full scale is 2^(bits - 1): 8388608 for 3 bytes.
    const double scale = std::ldexp(1.0, 8 * sampleBytes - 1);
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(frames * channels * sampleBytes));
    for (int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double v = std::nearbyint(signal(c, i) * scale);
            // The positive end has one step less than the negative: at 3 bytes a signal of 1.0
            // gives 8388608 and is held to 8388607, while -1.0 fits as -8388608.
            const auto q = static_cast<int64_t>(std::fmin(std::fmax(v, -scale), scale - 1));
            for (int b = 0; b < sampleBytes; ++b)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(q) >> (8 * b)));
        }
    }
    return bytes;
}

double Sine(double amplitude, double hz, int32_t rate, double frame) {
    return amplitude * std::sin(2 * std::numbers::pi * hz * frame / rate);
}

double MinusOneDbfs() { return std::pow(10.0, -1.0 / 20); }

ResampledOutput ReadResampled(media::Resampler& resampler) {
    // Odd sizes make reads start and stop inside a 4-byte sample: the second read starts at byte 1
    // if the first gives its byte.
    static const size_t pieces[] = {1, 4096, 7, 262144, 3 * 65536 + 1, 2, 12};
    ResampledOutput out;
    for (size_t turn = 0;; ++turn) {
        const size_t want = pieces[turn % std::size(pieces)];
        const size_t before = out.bytes.size();
        // Room is made before the read and trimmed to what arrived, so the size of bytes is also
        // the next offset. A short read just continues from there; only 0 ends the loop.
        out.bytes.resize(before + want);
        const ssize_t got =
            resampler.ReadAt(static_cast<int64_t>(before), out.bytes.data() + before, want);
        if (got < 0) {
            // Saved first, before another call can change errno.
            out.error = errno;
            out.failed = true;
            out.bytes.resize(before);
            return out;
        }
        out.bytes.resize(before + static_cast<size_t>(got));
        if (got == 0) return out;
    }
}

Samples S32AsDoubles(const std::vector<uint8_t>& bytes) {
    Samples samples(bytes.size() / 4);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The bytes are widened to unsigned before shifting, as a top byte of 0x80 or more shifted
        // by 24 would not fit an int.
        const uint32_t v = bytes[4 * i] | (uint32_t{bytes[4 * i + 1]} << 8) |
                           (uint32_t{bytes[4 * i + 2]} << 16) | (uint32_t{bytes[4 * i + 3]} << 24);
        samples[i] = static_cast<int32_t>(v) / 2147483648.0;
    }
    return samples;
}

Samples Resampled(const std::vector<uint8_t>& bytes, int sampleBytes, int channels, int32_t rate,
                  int32_t outRate) {
    wav::MemorySource source(bytes.data(), bytes.size());
    std::string error;
    auto resampler = media::Resampler::Create(
        source, {channels, sampleBytes, rate, 0, static_cast<int64_t>(bytes.size())}, outRate,
        error);
    EXPECT_NE(resampler, nullptr) << error;
    // EXPECT_NE does not stop the function, so a null resampler has to be caught here.
    if (!resampler) return {};
    const ResampledOutput out = ReadResampled(*resampler);
    EXPECT_FALSE(out.failed) << "errno " << out.error;
    return S32AsDoubles(out.bytes);
}

Samples Channel(const Samples& samples, int channels, int channel, int64_t from, int64_t to) {
    Samples one;
    // No bounds are checked: `to` must not pass the frames held. Channel 1 of 2 from frame 10
    // takes samples 21, 23 and so on.
    for (int64_t i = from; i < to; ++i)
        one.push_back(samples[static_cast<size_t>(i * channels + channel)]);
    return one;
}

ToneFit FitTone(const Samples& samples, double hz, int32_t rate, int64_t first) {
    // The normal equations of a * sin + b * cos.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double phase =
            2 * std::numbers::pi * hz * static_cast<double>(first + static_cast<int64_t>(i)) / rate;
        const double s = std::sin(phase), c = std::cos(phase);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += samples[i] * s;
        yc += samples[i] * c;
    }
    // Zero when there are no samples or hz is 0, and the fit is then NaN; the tone must lie
    // between 0 and half the rate.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    double residual = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double phase =
            2 * std::numbers::pi * hz * static_cast<double>(first + static_cast<int64_t>(i)) / rate;
        const double d = samples[i] - a * std::sin(phase) - b * std::cos(phase);
        residual += d * d;
    }
    // The hypotenuse is the amplitude whatever the phase: a = 0.3 and b = 0.4 give 0.5.
    return {std::hypot(a, b), std::sqrt(residual / static_cast<double>(samples.size()))};
}

double Rms(const Samples& samples) {
    double sum = 0;
    for (const double v : samples) sum += v * v;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// `ideal` needs at least as many values as `samples`; further ones are ignored.
double ErrorRms(const Samples& samples, const Samples& ideal) {
    double sum = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        sum += (samples[i] - ideal[i]) * (samples[i] - ideal[i]);
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// 0.5 gives about -6.02, and 0 gives minus infinity.
double Db(double value) { return 20 * std::log10(value); }

}  // namespace media_test
