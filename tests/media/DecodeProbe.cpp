// Decodes the file named by its argument to its end, as the block loop reads it, and says
// how that ended: "end <bytes>", exit 0; "failed errno=<n> bytes=<n> decoder=<words>", exit
// 1; "open failed: <reason>", exit 2.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "media/DecodedSource.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    auto source = media::DecodedSource::OpenPath(argv[1], error);
    if (!source) {
        std::printf("open failed: %s\n", error.c_str());
        return 2;
    }
    std::vector<unsigned char> block(262144);
    int64_t bytes = 0;
    for (;;) {
        const ssize_t got = source->ReadAt(bytes, block.data(), block.size());
        if (got < 0) {
            const int failure = errno;
            std::printf("failed errno=%d bytes=%lld decoder=%s\n", failure,
                        static_cast<long long>(bytes), source->DecoderError().c_str());
            return 1;
        }
        if (got == 0) break;
        bytes += got;
    }
    std::printf("end %lld\n", static_cast<long long>(bytes));
    return 0;
}
