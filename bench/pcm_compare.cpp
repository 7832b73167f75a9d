// Compares the 32-bit samples of two WAV files, for the resampling benchmark's check of our
// output against sox's: the frames of each (their data chunks' bytes over 4 and the channel
// count given), and the RMS of the difference over all but the first and last hundredth of
// the samples (where two resamplers' filters start and end in their own ways), in dB against
// full scale. Exits 1 when the lengths differ or the difference is above LIMIT dB.
// Usage: pcm_compare A.wav B.wav CHANNELS LIMIT
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The data chunk's samples of a RIFF WAV of 32-bit samples, read in pieces.
class Samples {
public:
    explicit Samples(const char* path) : file_(std::fopen(path, "rb")) {
        if (!file_) return;
        char head[12];
        if (std::fread(head, 1, 12, file_) != 12 || std::memcmp(head, "RIFF", 4) != 0) return;
        for (;;) {
            unsigned char chunk[8];
            if (std::fread(chunk, 1, 8, file_) != 8) return;
            const uint32_t size = chunk[4] | (chunk[5] << 8) | (chunk[6] << 16) |
                                  (static_cast<uint32_t>(chunk[7]) << 24);
            if (std::memcmp(chunk, "data", 4) == 0) {
                count_ = size / 4;
                ok_ = true;
                return;
            }
            std::fseek(file_, size + (size & 1), SEEK_CUR);
        }
    }
    ~Samples() {
        if (file_) std::fclose(file_);
    }
    bool Ok() const { return ok_; }
    uint64_t Count() const { return count_; }
    // The next `n` samples, fewer at the end.
    size_t Read(std::vector<int32_t>& out, size_t n) {
        out.resize(n);
        const size_t got = std::fread(out.data(), 4, n, file_);
        out.resize(got);
        return got;
    }

private:
    FILE* file_;
    uint64_t count_ = 0;
    bool ok_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: pcm_compare A.wav B.wav CHANNELS LIMIT\n");
        return 2;
    }
    Samples a(argv[1]), b(argv[2]);
    const uint64_t channels = std::strtoull(argv[3], nullptr, 10);
    const double limit = std::strtod(argv[4], nullptr);
    if (!a.Ok() || !b.Ok() || channels == 0) {
        std::fprintf(stderr, "pcm_compare: cannot read the data chunks\n");
        return 2;
    }
    std::printf("frames %llu %llu", static_cast<unsigned long long>(a.Count() / channels),
                static_cast<unsigned long long>(b.Count() / channels));
    if (a.Count() != b.Count()) {
        std::printf("\n");
        return 1;
    }
    const uint64_t skip = a.Count() / 100;
    double sum = 0;
    uint64_t at = 0, counted = 0;
    std::vector<int32_t> x, y;
    while (a.Read(x, 1 << 16) > 0 && b.Read(y, x.size()) == x.size()) {
        for (size_t i = 0; i < x.size(); ++i, ++at) {
            if (at < skip || at >= a.Count() - skip) continue;
            const double d = static_cast<double>(x[i]) - y[i];
            sum += d * d;
            ++counted;
        }
    }
    const double db = counted == 0 || sum == 0
                          ? -INFINITY
                          : 10 * std::log10(sum / counted / (2147483648.0 * 2147483648.0));
    std::printf(", difference %.1f dB\n", db);
    return db <= limit ? 0 : 1;
}
