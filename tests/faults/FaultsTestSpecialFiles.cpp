// Files that are not regular files. As the input (a FIFO with or without a writer, a
// character device, a socket, a block device) each is refused at once, without blocking
// and without writing anything; at the output name (a FIFO, a character device, a folder)
// each is refused and left as it is, with or without -y. Every run has a deadline: a run
// that had to be killed blocked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "FaultsHarness.h"

namespace faults {
namespace {

const char* const kInputRefused = "not a regular file (a FIFO, socket or device); nothing was read";
const char* const kOutputRefused =
    "is not a regular file (a device, FIFO or folder); left as it is";

Bytes ShortWav() {
    return kit::PlainWav({.channels = 2, .rate = 48000, .bits = 24}, kit::RandomBytes(6000, 3));
}

// A loop device over a file, attached with the kernel's own calls; it goes when the last
// descriptor of it closes, so that even a crashed test leaves no device behind.
class LoopDevice {
public:
    ~LoopDevice() {
        if (fd_ >= 0) {
            ::ioctl(fd_, LOOP_CLR_FD, 0);
            ::close(fd_);
        }
    }
    // "" when attached, otherwise why not.
    std::string Attach(const std::string& file) {
        if (::geteuid() != 0) return "attaching a loop device needs root";
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) return std::string("/dev/loop-control: ") + std::strerror(errno);
        const int backing = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (backing < 0) {
            ::close(control);
            return file + ": " + std::strerror(errno);
        }
        std::string why;
        for (int tries = 0; tries < 20 && fd_ < 0; ++tries) {
            const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) {
                why = std::string("no free loop device: ") + std::strerror(errno);
                break;
            }
            path = "/dev/loop" + std::to_string(number);
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                why = path + ": " + std::strerror(errno);
                break;
            }
            if (::ioctl(fd, LOOP_SET_FD, backing) == 0) {
                fd_ = fd;
                loop_info64 info{};
                info.lo_flags = LO_FLAGS_AUTOCLEAR;
                ::ioctl(fd_, LOOP_SET_STATUS64, &info);
            } else {
                const int error = errno;
                why = path + ": " + std::strerror(error);
                ::close(fd);
                if (error != EBUSY) break;  // EBUSY: taken by someone else meanwhile
            }
        }
        ::close(backing);
        ::close(control);
        return fd_ >= 0 ? "" : why;
    }
    std::string path;

private:
    int fd_ = -1;
};

// --- Special inputs --------------------------------------------------------------------

// What a special input needs to stay as it is during the run.
struct Held {
    explicit Held(const TempDir& d) : dir(d) {}
    ~Held() {
        if (writer >= 0) ::close(writer);
        if (socket >= 0) ::close(socket);
    }
    const TempDir& dir;
    LoopDevice loop;
    int writer = -1, socket = -1;
};

// Makes the input at `path` (a FIFO, a socket, or a link to a device); returns "" or why
// the test cannot run here.
struct SpecialInput {
    const char* name;
    std::function<std::string(const std::string& path, Held& held)> make;
};

void PrintTo(const SpecialInput& c, std::ostream* os) { *os << c.name; }

struct Invocation {
    const char* name;
    std::vector<std::string> options;
    bool namedOutput;  // -o OUTPUT; otherwise the name made from the input's
};

void PrintTo(const Invocation& c, std::ostream* os) { *os << c.name; }

const SpecialInput kInputs[] = {
    {"FifoWithoutWriter",
     [](const std::string& path, Held&) {
         return ::mkfifo(path.c_str(), 0666) == 0 ? "" : std::strerror(errno);
     }},
    {"FifoWithAWriterThatSentAHeader",
     [](const std::string& path, Held& held) -> std::string {
         if (::mkfifo(path.c_str(), 0666) != 0) return std::strerror(errno);
         // Read-write: a writer end without waiting for a reader.
         held.writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         const Bytes wav = ShortWav();
         if (held.writer < 0 || ::write(held.writer, wav.data(), 1024) != 1024)
             return std::strerror(errno);
         return "";
     }},
    {"CharacterDevice",
     [](const std::string& path, Held&) {
         return ::symlink("/dev/zero", path.c_str()) == 0 ? "" : std::strerror(errno);
     }},
    {"Socket",
     [](const std::string& path, Held& held) -> std::string {
         held.socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (path.size() >= sizeof address.sun_path) return "the socket's path is too long";
         std::copy(path.begin(), path.end(), address.sun_path);
         if (::bind(held.socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                 0 ||
             ::listen(held.socket, 1) != 0)
             return std::strerror(errno);
         return "";
     }},
    {"BlockDevice",
     [](const std::string& path, Held& held) -> std::string {
         // A device whose bytes are a valid WAV file, so that only its kind can refuse it.
         const std::string image = held.dir.File("image.bin");
         Bytes bytes = ShortWav();
         bytes.resize(1 << 20);
         cli_test::WriteFile(image, bytes);
         if (std::string why = held.loop.Attach(image); !why.empty()) return why;
         return ::symlink(held.loop.path.c_str(), path.c_str()) == 0 ? "" : std::strerror(errno);
     }},
};

const Invocation kInvocations[] = {
    {"DefaultName", {}, false},
    {"NamedOutput", {}, true},
    {"FourChannelNamedOutput", {"-4"}, true},
};

class SpecialInputTest : public ::testing::TestWithParam<std::tuple<SpecialInput, Invocation>> {};

TEST_P(SpecialInputTest, IsRefusedAtOnceAndNothingIsWritten) {
    const auto& [input, invocation] = GetParam();
    TempDir dir;
    Held held(dir);
    const std::string path = dir.File("special.wav");
    if (const std::string why = input.make(path, held); !why.empty())
        GTEST_SKIP() << input.name << " cannot be made here: " << why;
    const std::vector<std::string> before = Names(dir.Path());

    std::vector<std::string> args = {"--log"};
    args.insert(args.end(), invocation.options.begin(), invocation.options.end());
    if (invocation.namedOutput) args.insert(args.end(), {"-o", dir.File("out.wav")});
    args.push_back(path);
    bool killed = false;
    const RunResult r = RunCliBounded(args, {}, &killed);

    ASSERT_FALSE(killed) << "blocked: killed after " << kRunDeadline.count() << " s";
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(SaysAbout(r, path, kInputRefused)) << r.err;
    EXPECT_FALSE(cli_test::HasLine(r.out, "ファイル書き込み終了"));
    std::vector<std::string> after = Names(dir.Path());
    EXPECT_EQ(after, before) << "something was written";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialInputTest,
                         ::testing::Combine(::testing::ValuesIn(kInputs),
                                            ::testing::ValuesIn(kInvocations)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

// --- Special output names --------------------------------------------------------------

enum class Kind { Fifo, CharacterDevice, Folder };

struct SpecialOutput {
    const char* name;
    Kind kind;
    std::vector<std::string> options;
};

void PrintTo(const SpecialOutput& c, std::ostream* os) { *os << c.name; }

class SpecialOutputName : public ::testing::TestWithParam<SpecialOutput> {};

TEST_P(SpecialOutputName, IsRefusedAndLeftAsItIs) {
    const SpecialOutput& c = GetParam();
    TempDir dir;
    const std::string input = dir.File("in.wav");
    const std::string output = dir.File("out.wav");
    cli_test::WriteFile(input, ShortWav());
    switch (c.kind) {
    case Kind::Fifo:
        ASSERT_EQ(::mkfifo(output.c_str(), 0666), 0) << std::strerror(errno);
        break;
    case Kind::CharacterDevice:
        // The same device as /dev/null: nothing is lost if it is written to.
        if (::mknod(output.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
        break;
    case Kind::Folder:
        ASSERT_EQ(::mkdir(output.c_str(), 0777), 0);
        break;
    }
    struct stat before {};
    ASSERT_EQ(::lstat(output.c_str(), &before), 0);

    std::vector<std::string> args = {"--log"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-o", output, input});
    bool killed = false;
    const RunResult r = RunCliBounded(args, {}, &killed);

    ASSERT_FALSE(killed) << "blocked: killed after " << kRunDeadline.count() << " s";
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(SaysAbout(r, output, kOutputRefused)) << r.err;
    EXPECT_FALSE(cli_test::HasLine(r.out, "ファイル書き込み終了"));
    struct stat after {};
    ASSERT_EQ(::lstat(output.c_str(), &after), 0) << "the " << c.name << " was removed";
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "replaced by another kind";
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_TRUE(TemporaryNames(dir.Path()).empty()) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialOutputName,
    ::testing::Values(SpecialOutput{"Fifo", Kind::Fifo, {}},
                      SpecialOutput{"FifoWithYes", Kind::Fifo, {"-y"}},
                      SpecialOutput{"FourChannelFifoWithYes", Kind::Fifo, {"-4", "-y"}},
                      SpecialOutput{"CharacterDevice", Kind::CharacterDevice, {}},
                      SpecialOutput{"CharacterDeviceWithYes", Kind::CharacterDevice, {"-y"}},
                      SpecialOutput{"Folder", Kind::Folder, {}},
                      SpecialOutput{"FolderWithYes", Kind::Folder, {"-y"}}),
    kit::ParamName);

}  // namespace
}  // namespace faults
