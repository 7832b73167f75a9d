// The I/O floor of a conversion: reads the input in blocks of READ bytes and writes WRITE
// bytes per block to the output, with no work in between, so the output has the size a
// conversion would give. Usage: io_floor INPUT OUTPUT READ WRITE
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: io_floor INPUT OUTPUT READ WRITE\n");
        return 2;
    }
    const size_t readSize = std::strtoul(argv[3], nullptr, 10);
    const size_t writeSize = std::strtoul(argv[4], nullptr, 10);
    const int in = ::open(argv[1], O_RDONLY);
    const int out = ::open(argv[2], O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || readSize == 0 || writeSize < readSize) return 1;
    std::vector<char> buffer(writeSize);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), readSize);
        if (got <= 0) break;
        const size_t put = static_cast<size_t>(got) * writeSize / readSize;
        if (::write(out, buffer.data(), put) != static_cast<ssize_t>(put)) return 1;
    }
    return ::close(in) == 0 && ::close(out) == 0 ? 0 : 1;
}
