#include "CliOptions.h"

#include <getopt.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "conv/Ch34Modes.h"
#include "form/LengthLimit.h"
#include "vcl/SysUtils.h"

namespace {

// getopt_long's values for the options without a short form.
enum : int { kCh34 = 256, kZeroCh12, kNoRf64, kLong, kKeepTags, kSync };
constexpr int kMaxJobs = 1024;

const option kLongOptions[] = {
    {"inspect", no_argument, nullptr, 'n'},
    {"output", required_argument, nullptr, 'o'},
    {"output-dir", required_argument, nullptr, 'd'},
    {"seconds", required_argument, nullptr, 't'},
    {"yes", no_argument, nullptr, 'y'},
    {"four-channel", no_argument, nullptr, '4'},
    {"ch34", required_argument, nullptr, kCh34},
    {"zero-ch12", no_argument, nullptr, kZeroCh12},
    {"no-rf64", no_argument, nullptr, kNoRf64},
    {"long", required_argument, nullptr, kLong},
    {"keep-tags", no_argument, nullptr, kKeepTags},
    {"sync", no_argument, nullptr, kSync},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// The leading ':' keeps getopt quiet and tells a missing value from an unknown option.
constexpr char kShortOptions[] = ":no:d:t:y4j:qhV";

std::string Ch34Words() {
    std::string words;
    const size_t count = std::size(conv::kCh34Modes);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) words += i + 1 == count ? " or " : ", ";
        words += conv::kCh34Modes[i].cliWord;
    }
    return words;
}

// The long options that `name` (what follows "--", without "=value") can stand for: the
// one it spells out, or every one it is a prefix of.
std::vector<const option*> LongMatches(std::string_view name) {
    std::vector<const option*> matches;
    for (const option* o = kLongOptions; o->name != nullptr; ++o) {
        if (name == o->name) return {o};
        if (std::string_view(o->name).substr(0, name.size()) == name) matches.push_back(o);
    }
    return matches;
}

// What getopt_long found wrong with the element it stopped at, in our words. `element` is
// the argument it was reading; `code` its return value, `shortOption` its optopt.
std::string OptionError(const std::string& element, int code, int shortOption) {
    bool isLong = element.size() > 2 && element.compare(0, 2, "--") == 0;
    const std::string name = isLong ? element.substr(2, element.find('=') - 2) : std::string();
    const std::vector<const option*> matches =
        isLong ? LongMatches(name) : std::vector<const option*>{};
    // A short option inside a cluster also reports the element before it: it is about the
    // long option only when that option is the one getopt names.
    if (isLong && shortOption != 0) isLong = matches.size() == 1 && matches[0]->val == shortOption;
    std::string shown = isLong ? "--" : "-";
    shown += isLong ? name : std::string(1, static_cast<char>(shortOption));
    std::string what;
    if (code == ':')
        what = " needs a value";
    else if (!isLong || matches.empty())
        return "unknown option " + shown;
    else if (shortOption != 0)
        what = " takes no value";
    else
        for (const option* o : matches)
            what.append(what.empty() ? " is ambiguous: --" : ", --").append(o->name);
    return "option " + shown + what;
}

// The text of -t as the form's length limit reads it: a dot is the decimal point in every
// locale (scripts are written with one), and so is the locale's own separator, which the
// limit reads. nullopt when the form would not take the text as a number of seconds.
std::optional<std::string> LimitText(const std::string& text) {
    const std::string separator = vcl::DecimalSeparator();
    std::string normal;
    for (const char c : text) {
        if (c == '.')
            normal += separator;
        else
            normal += c;
    }
    // Only whether it is a usage error: the form reads the text itself, as Edit1's.
    try {
        (void)LengthLimitSeconds(normal);
    } catch (const vcl::Exception&) {
        return std::nullopt;  // not a number, or past what a 32-bit float holds
    }
    return normal;
}

std::optional<PastRiff> LongOutputs(std::string_view word) {
    for (const PastRiff choice : {PastRiff::Rf64, PastRiff::Open, PastRiff::Refuse})
        if (word == LongOutputsWord(choice)) return choice;
    return std::nullopt;
}

std::optional<int> JobCount(const std::string& text) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 1 || n > kMaxJobs) return std::nullopt;
    return static_cast<int>(n);
}

// The rules between options and inputs that getopt cannot know.
std::string Conflict(const CliOptions& o, bool ch34Given) {
    if (o.inputs.empty()) return "no input file given";
    if ((ch34Given || o.zeroCh12) && !o.fourChannel)
        return "--ch34 and --zero-ch12 need -4 (--four-channel)";
    const long stdinCount = std::count(o.inputs.begin(), o.inputs.end(), kStdStream);
    if (stdinCount > 1) return "standard input (-) can be read only once";
    if (o.mode == CliOptions::Mode::Inspect) {
        // -n answers for the conversion the other options choose; it writes nothing, so
        // what names or replaces an output has no place beside it.
        if (o.output || o.outputDir || o.yes)
            return "-n (--inspect) writes nothing: it takes none of -o, -d and -y";
        return "";
    }
    if (o.output && o.outputDir) return "-o and -d exclude each other";
    if (o.output && o.inputs.size() > 1)
        return "-o names the output of one input; for several, -d DIR puts them in a folder";
    if (stdinCount > 0 && !o.output)
        return "standard input (-) has no name to make the output's from; give -o FILE or -o -";
    return "";
}

}  // namespace

std::optional<CliOptions> ParseCommandLine(int argc, char** argv, std::string& error) {
    CliOptions options;
    bool ch34Given = false;
    bool inspect = false;
    // getopt_long reorders the elements it is given; it gets a copy.
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    optind = 0;  // a fresh scan (glibc)
    for (;;) {
        const int code = ::getopt_long(argc, args.data(), kShortOptions, kLongOptions, nullptr);
        if (code == -1) break;
        switch (code) {
        case 'h':
            options.mode = CliOptions::Mode::Help;
            return options;
        case 'V':
            options.mode = CliOptions::Mode::Version;
            return options;
        case 'n':
            inspect = true;
            break;
        case 'o':
            options.output = optarg;
            break;
        case 'd':
            if (*optarg == '\0') {
                error = "-d takes a folder name, not an empty one (-d . is this folder)";
                return std::nullopt;
            }
            options.outputDir = optarg;
            break;
        case 't':
            if (auto text = LimitText(optarg)) {
                options.seconds = std::move(*text);
                break;
            }
            error =
                std::string("-t takes a number of seconds such as 30 or 2.5, not '") + optarg + "'";
            return std::nullopt;
        case 'y':
            options.yes = true;
            break;
        case 'q':
            options.quiet = true;
            break;
        case '4':
            options.fourChannel = true;
            break;
        case 'j':
            if (const auto jobs = JobCount(optarg)) {
                options.jobs = *jobs;
                break;
            }
            error = "-j takes a number of jobs from 1 to " + std::to_string(kMaxJobs) + ", not '" +
                    optarg + "'";
            return std::nullopt;
        case kCh34:
            if (const std::optional<size_t> row = conv::Ch34RowByWord(optarg)) {
                options.ch34Item = static_cast<int>(*row);  // the combo box's items are the rows
                ch34Given = true;
                break;
            }
            error = "--ch34 takes " + Ch34Words() + ", not '" + optarg + "'";
            return std::nullopt;
        case kZeroCh12:
            options.zeroCh12 = true;
            break;
        case kNoRf64:
            options.longOutputs = PastRiff::Refuse;
            break;
        case kLong:
            if (const auto choice = LongOutputs(optarg)) {
                options.longOutputs = *choice;
                break;
            }
            error = std::string("--long takes rf64, open or refuse, not '") + optarg + "'";
            return std::nullopt;
        case kKeepTags:
            options.keepTags = true;
            break;
        case kSync:
            options.sync = true;
            break;
        default:  // '?' or ':'
            error = OptionError(args[std::max(1, optind - 1)], code, optopt);
            return std::nullopt;
        }
    }
    options.inputs.assign(args.begin() + optind, args.begin() + argc);
    if (inspect) options.mode = CliOptions::Mode::Inspect;
    error = Conflict(options, ch34Given);
    if (!error.empty()) return std::nullopt;
    return options;
}

const char* LongOutputsWord(PastRiff choice) {
    switch (choice) {
        case PastRiff::Open: return "open";
        case PastRiff::Refuse: return "refuse";
        case PastRiff::Rf64: break;
    }
    return "rf64";
}
