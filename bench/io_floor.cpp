// The I/O floor of a conversion: writes a 46-byte header, then reads the input in blocks of
// READ bytes and writes WRITE bytes per block to the output, with no work in between, so
// the output has the size of a conversion's and its blocks stand at the same offsets. With
// "rewrite", each block is followed by the conversion's header update as well: one pwrite
// of 42 bytes at offset 4. One step after another, on one thread.
// Usage: io_floor INPUT OUTPUT READ WRITE [rewrite]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: io_floor INPUT OUTPUT READ WRITE [rewrite]\n");
        return 2;
    }
    const bool rewrite = argc == 6;
    char header[46] = {};
    const size_t readSize = std::strtoul(argv[3], nullptr, 10);
    const size_t writeSize = std::strtoul(argv[4], nullptr, 10);
    const int in = ::open(argv[1], O_RDONLY);
    const int out = ::open(argv[2], O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || readSize == 0 || writeSize < readSize) return 1;
    // Page-aligned, as the conversion's own buffer: the kernel copies faster then.
    const std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::aligned_alloc(4096, (writeSize + 4095) / 4096 * 4096)), &std::free);
    if (::write(out, header, sizeof header) != static_cast<ssize_t>(sizeof header)) return 1;
    for (;;) {
        const ssize_t got = ::read(in, buffer.get(), readSize);
        if (got <= 0) break;
        const size_t put = static_cast<size_t>(got) * writeSize / readSize;
        if (::write(out, buffer.get(), put) != static_cast<ssize_t>(put)) return 1;
        if (rewrite && ::pwrite(out, header + 4, 42, 4) != 42) return 1;
    }
    return ::close(in) == 0 && ::close(out) == 0 ? 0 : 1;
}
