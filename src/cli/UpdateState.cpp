/*
 * Decides whether an output can be left as it is, by comparing a remembered key, sizes and times
 * with those of now. The constructor loads the state file into entries_ once; UpToDate looks
 * there, and Converted changes the map and has Save rewrite the whole file. The mutex guards the
 * map and also the writing, since every Save uses the same temporary name; the files are examined
 * before it is taken.
 */
#include "UpdateState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "OptionTable.h"

namespace {

constexpr const char* kStateFile = ".s32conv-update";

// The size and the modification time (ns) of `path`; false when it is no file.
bool SizeAndTime(const std::string& path, long long& size, long long& time) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = static_cast<long long>(info.st_size);
    // Nanoseconds since 1970 fit in 64 bits: 1.7 billion seconds become 1.7e18, below the limit of
    // about 9.2e18.
    time = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return true;
}

// A field of a line: '%', tab and newline written as %25, %09 and %0A.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '%')
            out += "%25";
        else if (c == '\t')
            out += "%09";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

// Undoes Escaped in a single pass, so a decoded '%' is not read again: "%2509" gives the text
// "%09", not a tab. A '%' before anything but the three known codes stays as it is.
std::string Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string code = text.substr(i + 1, 2);
            if (code == "25" || code == "09" || code == "0A") {
                out += code == "25" ? '%' : code == "09" ? '\t' : '\n';
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Empty fields are kept, which the reader of the state file relies on: the default conversion has
// an empty key, and its line must still count six fields.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

}  // namespace

// The parts follow the order of the table, not of the command line, so the same options give the
// same key however they were typed. Renaming or reordering rows that count changes the keys, and
// outputs recorded under the old ones are then converted again.
std::string ConversionKey(const CliOptions& options) {
    std::string key;
    for (const OptionRow& row : OptionTable()) {
        if (row.inspect != BesideInspect::Counts) continue;
        if (const std::optional<std::string> value = row.written(options)) {
            if (!key.empty()) key += ' ';
            key += std::string("--") + row.name + *value;
        }
    }
    return key;
}

UpdateState::UpdateState(std::string outputDir) : dir_(std::move(outputDir)) {
    std::ifstream file(Path(kStateFile));
    for (std::string line; std::getline(file, line);) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() != 6) continue;  // not a line this program wrote
        // A number that stoll refuses throws before the left side makes an entry, because an
        // assignment evaluates its right side first. The line is skipped, and its output counts as
        // not converted.
        try {
            entries_[Unescaped(f[0])] = {Unescaped(f[1]), std::stoll(f[2]), std::stoll(f[3]),
                                         std::stoll(f[4]), std::stoll(f[5])};
        } catch (const std::exception&) {
        }
    }
}

std::string UpdateState::Path(const std::string& name) const {
    // The folder's name must not be empty, since back() needs a character.
    return dir_.back() == '/' ? dir_ + name : dir_ + "/" + name;
}

bool UpdateState::UpToDate(const std::string& name, const std::string& input,
                           const std::string& key) {
    Entry now{key};
    if (!SizeAndTime(input, now.inputSize, now.inputTime)) return false;
    if (!SizeAndTime(Path(name), now.outputSize, now.outputTime)) return false;
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(name);
    // Any difference counts, not just a newer time: an input replaced by an older copy is
    // converted again.
    return found != entries_.end() && found->second == now;
}

std::string UpdateState::Converted(const std::string& name, const std::string& input,
                                   const std::string& key) {
    Entry entry{key};
    // The output must already be under its final name here. If either file cannot be examined, an
    // old line must not survive; Forget locks the mutex itself, so it has to be called before the
    // lock below.
    if (!SizeAndTime(input, entry.inputSize, entry.inputTime) ||
        !SizeAndTime(Path(name), entry.outputSize, entry.outputTime))
        return Forget(name);
    const std::lock_guard lock(mutex_);
    entries_[name] = entry;
    return Save();
}

std::string UpdateState::Forget(const std::string& name) {
    const std::lock_guard lock(mutex_);
    if (entries_.erase(name) == 0) return "";
    return Save();
}

std::string UpdateState::Save() {
    std::ostringstream text;
    for (const auto& [name, e] : entries_)
        text << Escaped(name) << '\t' << Escaped(e.key) << '\t' << e.inputSize << '\t'
             << e.inputTime << '\t' << e.outputSize << '\t' << e.outputTime << '\n';
    const std::string bytes = text.str();
    const std::string path = Path(kStateFile);
    const std::string temporary = Path(std::string(kStateFile) + ".new");
    const auto failed = [&](const char* what) {
        // The message is built before unlink, which may change errno.
        const std::string line = path + ": " + what + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return line;
    };
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return failed("cannot be written");
    size_t done = 0;
    // write may take only part of the bytes, so each round goes on from where the last one ended.
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) {
            ::close(fd);
            return failed("cannot be written");
        }
        done += static_cast<size_t>(wrote);
    }
    // Flushed before the rename, so that after a crash the final name does not stand for contents
    // that never reached the disk.
    if (::fsync(fd) != 0) {
        ::close(fd);
        return failed("cannot be flushed");
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return failed("cannot be renamed");
    // Flushing the folder makes the rename itself last. A failure here is not reported, as the new
    // file is already in place.
    const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return "";
}
