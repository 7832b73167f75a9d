// ParseCommandLine (CliOptions.h): getopt_long reads the command line by the option table,
// each row's handling stores it, and the rules between options and inputs come after.
#include <getopt.h>

#include <algorithm>
#include <string_view>

#include "CliOptions.h"
#include "OptionTable.h"

namespace {

// getopt_long's view of the option table: the letter for a row with a short form, past
// every char for one without (its index after kLongOnly).
constexpr int kLongOnly = 256;

// Starts of a long option's name that meant that option alone before another one's name
// began the same way: they keep meaning it, so that command lines written then still work
// ("--ch" is --ch34, though --channels starts so too). getopt_long takes a name it is given
// whole before any it is a start of.
struct KeptStart {
    const char* start;
    const char* option;
};
constexpr KeptStart kKeptStarts[] = {{"ch", "ch34"}};

bool IsKeptStart(const char* name) {
    for (const KeptStart& kept : kKeptStarts)
        if (std::string_view(name) == kept.start) return true;
    return false;
}

struct GetoptTables {
    std::vector<option> longOptions;  // ends with a row of zeros
    std::string shortOptions;
};

const GetoptTables& Getopt() {
    static const GetoptTables tables = [] {
        GetoptTables t;
        // The leading ':' keeps getopt quiet and tells a missing value from an unknown option.
        t.shortOptions = ":";
        const std::span<const OptionRow> rows = OptionTable();
        for (size_t i = 0; i < rows.size(); ++i) {
            const OptionRow& row = rows[i];
            const int hasArg = row.value ? required_argument : no_argument;
            const int code = row.letter != 0 ? row.letter : kLongOnly + static_cast<int>(i);
            t.longOptions.push_back({row.name, hasArg, nullptr, code});
            if (row.letter != 0)
                t.shortOptions += std::string(1, row.letter) + (row.value ? ":" : "");
        }
        for (const KeptStart& kept : kKeptStarts) {
            for (const option& o : std::vector<option>(t.longOptions))
                if (std::string_view(o.name) == kept.option)
                    t.longOptions.push_back({kept.start, o.has_arg, nullptr, o.val});
        }
        t.longOptions.push_back({nullptr, 0, nullptr, 0});
        return t;
    }();
    return tables;
}

// The row that getopt_long's `code` stands for, or nullptr for its '?' and ':'.
const OptionRow* RowOfCode(int code) {
    const std::span<const OptionRow> rows = OptionTable();
    if (code >= kLongOnly) return &rows[code - kLongOnly];
    for (const OptionRow& row : rows)
        if (row.letter == code) return &row;
    return nullptr;
}

// The long options that `name` (what follows "--", without "=value") can stand for: the
// one it spells out, or every one it is a prefix of.
std::vector<const option*> LongMatches(std::string_view name) {
    std::vector<const option*> matches;
    for (const option* o = Getopt().longOptions.data(); o->name != nullptr; ++o) {
        if (IsKeptStart(o->name)) continue;  // what it stands for is among the matches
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

// -n beside an option that names or replaces an output: -n writes nothing.
std::string InspectRefusal(const CliOptions& o) {
    std::vector<std::string> refused;
    bool given = false;
    for (const OptionRow& row : OptionTable()) {
        if (row.inspect != BesideInspect::Refused) continue;
        refused.push_back(Spelled(row));
        given = given || row.written(o).has_value();
    }
    if (!given) return "";
    const OptionRow& inspect = OptionNamed("inspect");
    return Spelled(inspect) + " (--" + inspect.name + ") writes nothing: it takes none of " +
           ListOf(refused, "and");
}

// The rules between options and inputs that getopt cannot know.
std::string Conflict(const CliOptions& o) {
    if (o.inputs.empty()) return "no input file given";
    if ((o.ch34Item >= 0 || o.zeroCh12) && !o.fourChannel)
        return "--ch34 and --zero-ch12 need -4 (--four-channel)";
    if (o.rate > 0 && o.maxRate > 0) return "--rate and --max-rate exclude each other";
    if (o.fourChannel && o.channels > 0 && o.channels < 4)
        return std::string("--channels ")
            .append(std::to_string(o.channels))
            .append(" is fewer than the four channels of -4 (--four-channel)");
    const long stdinCount = std::count(o.inputs.begin(), o.inputs.end(), kStdStream);
    if (stdinCount > 1) return "standard input (-) can be read only once";
    // -n answers for the conversion the other options choose.
    if (o.mode == CliOptions::Mode::Inspect) return InspectRefusal(o);
    if (o.output && o.outputDir) return "-o and -d exclude each other";
    if (o.update && !o.outputDir)
        return "--update needs -d DIR, whose state file says which outputs are up to date";
    if (o.output && o.inputs.size() > 1)
        return "-o names the output of one input; for several, -d DIR puts them in a folder";
    if (stdinCount > 0 && !o.output)
        return "standard input (-) has no name to make the output's from; give -o FILE or -o -";
    return "";
}

}  // namespace

std::optional<CliOptions> ParseCommandLine(int argc, char** argv, std::string& error) {
    CliOptions options;
    const GetoptTables& tables = Getopt();
    // getopt_long reorders the elements it is given; it gets a copy.
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    optind = 0;  // a fresh scan (glibc)
    for (;;) {
        const int code = ::getopt_long(argc, args.data(), tables.shortOptions.c_str(),
                                       tables.longOptions.data(), nullptr);
        if (code == -1) break;
        const OptionRow* row = RowOfCode(code);
        if (row == nullptr) {  // '?' or ':'
            error = OptionError(args[std::max(1, optind - 1)], code, optopt);
            return std::nullopt;
        }
        const std::string wrong = row->apply(options, optarg);
        if (!wrong.empty()) {
            error = Spelled(*row) + " " + wrong;
            return std::nullopt;
        }
        // --help and --version answer whatever follows them.
        if (options.mode == CliOptions::Mode::Help || options.mode == CliOptions::Mode::Version)
            return options;
    }
    options.inputs.assign(args.begin() + optind, args.begin() + argc);
    error = Conflict(options);
    if (!error.empty()) return std::nullopt;
    return options;
}
