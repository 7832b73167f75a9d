// libFuzzer target: the input is a command line of s32conv-cli, its arguments separated by
// NUL bytes (the program's name comes before them), parsed in the C locale and, where it is
// installed, in one with a decimal comma. It checks what a user relies on: a usage error has
// its message, anything else comes back with values in range (inputs given and named as
// written, -t a number of seconds the form reads as one, -j within its bounds, --ch34 one of
// the modes) and with no combination the options exclude; the same line parses the same way
// again; the caller's arguments stay as they were; the parser opens no file and creates
// nothing (it runs in an empty folder of its own, which it leaves as it was).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "FuzzFiles.h"
#include "conv/Ch34Modes.h"
#include "form/LengthLimit.h"
#include "vcl/SysUtils.h"

namespace {

// The locales the input is parsed in: C, and one with a decimal comma when it is there.
std::vector<std::string> g_locales;
int g_startFolder = -1;  // the folder libFuzzer was started in

struct Parsed {
    std::optional<CliOptions> options;
    std::string error;
};

Parsed Parse(std::vector<char*>& argv) {
    Parsed p;
    p.options = ParseCommandLine(static_cast<int>(argv.size()) - 1, argv.data(), p.error);
    return p;
}

bool Same(const Parsed& a, const Parsed& b) {
    if (a.error != b.error || a.options.has_value() != b.options.has_value()) return false;
    if (!a.options) return true;
    const CliOptions& x = *a.options;
    const CliOptions& y = *b.options;
    return x.mode == y.mode && x.inputs == y.inputs && x.output == y.output &&
           x.outputDir == y.outputDir && x.seconds == y.seconds && x.yes == y.yes &&
           x.quiet == y.quiet && x.fourChannel == y.fourChannel && x.ch34Item == y.ch34Item &&
           x.zeroCh12 == y.zeroCh12 && x.longOutputs == y.longOutputs && x.keepTags == y.keepTags &&
           x.sync == y.sync && x.jobs == y.jobs;
}

// Whether `value` is what one of `args` holds, or ends it (an attached "-oNAME", "--output=").
bool FromAnArgument(const std::string& value, const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [&value](const std::string& arg) {
        return arg.size() >= value.size() &&
               arg.compare(arg.size() - value.size(), value.size(), value) == 0;
    });
}

// Empty when the options are in range and hold together; otherwise what is wrong.
std::string OptionsProblem(const CliOptions& o, const std::vector<std::string>& args) {
    if (o.mode == CliOptions::Mode::Help || o.mode == CliOptions::Mode::Version) return "";
    if (o.inputs.empty()) return "no input";
    // The inputs are arguments as written, in their order.
    auto next = args.begin();
    for (const std::string& input : o.inputs) {
        next = std::find(next, args.end(), input);
        if (next == args.end()) return "the input '" + input + "' is no argument in its place";
        ++next;
    }
    if (std::count(o.inputs.begin(), o.inputs.end(), kStdStream) > 1) return "- read twice";
    if (o.output && !FromAnArgument(*o.output, args)) return "-o names what no argument holds";
    if (o.outputDir && (o.outputDir->empty() || !FromAnArgument(*o.outputDir, args)))
        return "-d names '" + *o.outputDir + "'";
    if (o.seconds) {
        try {
            const float seconds = LengthLimitSeconds(*o.seconds);
            if (!std::isfinite(seconds) || seconds < 1.0f)
                return "-t '" + *o.seconds + "' reads as " + std::to_string(seconds) + " s";
        } catch (const std::exception& e) {
            return "-t '" + *o.seconds + "' does not read as seconds: " + e.what();
        }
    }
    if (o.jobs < 1 || o.jobs > 1024) return "-j " + std::to_string(o.jobs);
    if (o.ch34Item < -1 || o.ch34Item >= static_cast<int>(std::size(conv::kCh34Modes)))
        return "--ch34 item " + std::to_string(o.ch34Item);
    if ((o.ch34Item >= 0 || o.zeroCh12) && !o.fourChannel)
        return "--ch34 or --zero-ch12 without -4";
    if (o.longOutputs != PastRiff::Rf64 && o.longOutputs != PastRiff::Open &&
        o.longOutputs != PastRiff::Refuse)
        return "--long out of its choices";
    if (o.mode == CliOptions::Mode::Inspect) {
        if (o.output || o.outputDir || o.yes) return "-n with -o, -d or -y";
    } else if (o.mode != CliOptions::Mode::Convert) {
        return "an unknown mode";
    }
    if (o.output && o.outputDir) return "-o and -d together";
    if (o.output && o.inputs.size() != 1) return "-o with several inputs";
    const bool stdinRead = std::count(o.inputs.begin(), o.inputs.end(), kStdStream) > 0;
    if (stdinRead && !o.output && o.mode == CliOptions::Mode::Convert) return "- without -o";
    return "";
}

void CheckParse(const std::vector<std::string>& args, const std::string& locale) {
    std::vector<std::string> copy = args;  // the strings the parser sees
    std::vector<char*> argv;
    for (std::string& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::vector<char*> pointers = argv;

    const Parsed first = Parse(argv);
    const std::string where = " (locale " + locale + ")";
    if (argv != pointers || copy != args) Fail("the parser changed the caller's arguments" + where);
    if (!first.options && first.error.empty()) Fail("a usage error without a message" + where);
    if (first.options && !first.error.empty())
        Fail("options parsed, with the error '" + first.error + "'" + where);
    const bool newlineGiven = std::any_of(args.begin(), args.end(), [](const std::string& a) {
        return a.find('\n') != std::string::npos;
    });
    if (first.error.find('\n') != std::string::npos && !newlineGiven)
        Fail("the usage error is more than one line: " + first.error + where);
    if (first.options) {
        const std::string problem = OptionsProblem(*first.options, args);
        if (!problem.empty()) Fail("parsed with " + problem + where);
    }
    if (!Same(first, Parse(argv))) Fail("parsed another way the second time" + where);
}

struct timespec ModifiedAt(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) Fail("cannot stat " + path + ": " + std::strerror(errno));
    return info.st_mtim;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    g_startFolder = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (g_startFolder < 0) Fail(std::string("cannot open this folder: ") + std::strerror(errno));
    g_locales.push_back("C");
    for (const char* comma : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, comma) != nullptr && vcl::DecimalSeparator() == ",") {
            g_locales.push_back(comma);
            break;
        }
    }
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"s32conv-cli"};
    if (size > 0) {
        args.emplace_back();
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == '\0')
                args.emplace_back();
            else
                args.back() += static_cast<char>(data[i]);
        }
    }
    const int descriptorsBefore = CountOpenDescriptors();
    // Relative names in the arguments lead into the empty folder (libFuzzer's own paths
    // are relative to the folder it started in, which is entered again after the parse).
    const std::string& folder = PrivateFolder();
    const struct timespec before = ModifiedAt(folder);
    if (::chdir(folder.c_str()) != 0) Fail("cannot enter " + folder);
    for (const std::string& locale : g_locales) {
        std::setlocale(LC_ALL, locale.c_str());
        CheckParse(args, locale);
    }
    std::setlocale(LC_ALL, "C");
    if (::fchdir(g_startFolder) != 0) Fail("cannot go back to the starting folder");
    const std::vector<std::string> entries = FolderEntries(folder);
    if (!entries.empty()) Fail("the parser created " + entries.front() + " in its folder");
    const struct timespec after = ModifiedAt(folder);
    if (after.tv_sec != before.tv_sec || after.tv_nsec != before.tv_nsec)
        Fail("the parser changed its folder");
    CheckNoDescriptorLeft(descriptorsBefore);
    return 0;
}
