#include "CliCommand.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace cli_test {

namespace {

// The first folder on the way to `path` that others may not enter, or "".
std::string FirstClosedFolder(const std::filesystem::path& path) {
    std::filesystem::path walked;
    for (const auto& part : path) {
        walked /= part;
        struct stat info {};
        if (::stat(walked.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return walked.string();
    }
    return "";
}

// A copy of the program in a folder of its own under the temporary folder, made on first
// use and removed when the tests end (children exec or _exit, so only the test process
// removes it).
class ReachableCopy {
public:
    ReachableCopy() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "s32conv-cli-bin-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
            return;
        }
        folder_ = pattern;
        path_ = folder_ + "/s32conv-cli";
        std::error_code error;
        std::filesystem::copy_file(CLI_PATH, path_, error);
        if (error) ADD_FAILURE() << "copying " << CLI_PATH << ": " << error.message();
        ::chmod(folder_.c_str(), 0755);
        ::chmod(path_.c_str(), 0755);
        const std::string closed = FirstClosedFolder(folder_);
        if (!closed.empty())
            ADD_FAILURE() << "uid 65534 cannot enter " << closed
                          << "; set TMPDIR to a folder that every user may enter";
    }
    ~ReachableCopy() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    ReachableCopy(const ReachableCopy&) = delete;
    ReachableCopy& operator=(const ReachableCopy&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

}  // namespace

std::vector<std::string> CliCommand(bool unprivileged) {
    std::vector<std::string> argv = CLI_EMULATOR;
    if (unprivileged) {
        static const ReachableCopy copy;
        argv.push_back(copy.Path());
    } else {
        argv.push_back(CLI_PATH);
    }
    return argv;
}

}  // namespace cli_test
