/*
 * Holds the command line's options as one table and gives the lookups over it. In each row, apply
 * checks a value and stores it in CliOptions, returning an empty string or the words of the error,
 * while written turns the stored value back into command-line text, or nullopt when the option is
 * to be left out. The table is checked at compile time, so a duplicate name or a row without its
 * handlers stops the build.
 */
#include "OptionTable.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

#include "LongOutputs.h"
#include "ShellWord.h"
#include "conv/Ch34Modes.h"
#include "form/LengthLimit.h"
#include "vcl/SysUtils.h"

namespace {

using Mode = CliOptions::Mode;

// SetJobs both enforces this bound and quotes it in its message, so the two stay in step when it
// changes.
constexpr int kMaxJobs = 1024;

// --- The words of the options that take one -----------------------------------------------

std::vector<OptionWord> Ch34Words() {
    std::vector<OptionWord> words;
    // The words come from the same conv table that SetCh34 and Ch34Written use, so the words
    // listed and the words written back cannot drift apart.
    for (const conv::Ch34ModeRow& row : conv::kCh34Modes)
        words.push_back({row.cliWord, row.description});
    return words;
}
// Holds the function, not its result: a vector that owns heap memory cannot live in a constexpr
// object, so the list is built anew at each call of list().
constexpr OptionWords kCh34Words{Ch34Words, conv::kDefaultCh34Row, 16, DefaultShown::AfterOption};

std::vector<OptionWord> LongWords() {
    std::vector<OptionWord> words;
    for (const LongOutputsRow& row : kLongOutputs) words.push_back({row.word, row.help});
    return words;
}
// The default is found as a row from kDefaultLongOutputs, so moving rows in kLongOutputs or
// changing the default needs no edit here.
constexpr OptionWords kLongWords{LongWords, LongOutputsRowOf(kDefaultLongOutputs), 6,
                                 DefaultShown::AfterWord};

// "takes a, b or c, not 'value'": what an option whose value is none of `words` says.
std::string NotOneOf(const OptionWords& words, const char* value) {
    // For --long with the value 'wav' the result is "takes rf64, open or refuse, not 'wav'". The
    // message names no option, so whoever reports it has to put that in front.
    std::vector<std::string> list;
    for (const OptionWord& word : words.list()) list.emplace_back(word.word);
    return "takes " + ListOf(list, "or") + ", not '" + value + "'";
}

// --- Each option's handling: storing it, and writing it out again -------------------------

template <bool CliOptions::*flag>
std::string SetFlag(CliOptions& options, const char*) {
    // The member is a template argument, so each flag gets a plain function of its own, which fits
    // the table's apply without any captured state. Giving the flag twice changes nothing more.
    options.*flag = true;
    return "";
}

// An empty string and nullopt mean different things here: the first writes the option with nothing
// after its name, the second leaves it out.
template <bool CliOptions::*flag>
std::optional<std::string> FlagWritten(const CliOptions& options) {
    if (options.*flag) return "";
    return std::nullopt;
}

// All modes share one field, so a later one replaces an earlier one; they do not add up.
template <Mode mode>
std::string SetMode(CliOptions& options, const char*) {
    options.mode = mode;
    return "";
}

template <Mode mode>
std::optional<std::string> ModeWritten(const CliOptions& options) {
    if (options.mode == mode) return "";
    return std::nullopt;
}

// An empty value is stored as well and stays distinct from an option that was not given. An option
// that must not be empty needs a handler of its own, as SetOutputDir is for -d.
template <std::optional<std::string> CliOptions::*text>
std::string SetText(CliOptions& options, const char* value) {
    options.*text = value;
    return "";
}

// The space that parts the value from the option's name belongs to the returned text, because
// another handler may join them differently, as LongWritten does with '='.
template <std::optional<std::string> CliOptions::*text>
std::optional<std::string> TextWritten(const CliOptions& options) {
    if (!(options.*text)) return std::nullopt;
    return std::string(" ").append(ShellWord(*(options.*text)));
}

std::string SetOutputDir(CliOptions& options, const char* dir) {
    // Checked before the field is touched, so a refused value leaves outputDir as it was.
    if (*dir == '\0') return "takes a folder name, not an empty one (-d . is this folder)";
    options.outputDir = dir;
    return "";
}

// The text of -t as the form's length limit reads it: a dot is the decimal point in every
// locale (scripts are written with one), and so is the locale's own separator, which the
// limit reads. nullopt when the form would not take the text as a number of seconds.
std::optional<std::string> LimitText(const std::string& text) {
    const std::string separator = vcl::DecimalSeparator();
    std::string normal;
    for (const char c : text) {
        // Where the separator is a comma, "2.5" becomes "2,5", and a text already written "2,5"
        // passes unchanged. Where it is a dot, nothing changes.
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

// Stores the text with the locale's separator, not a number, so that is also what TextWritten
// gives back; the error message quotes the text as the user typed it.
std::string SetSeconds(CliOptions& options, const char* text) {
    std::optional<std::string> limit = LimitText(text);
    if (!limit)
        return std::string("takes a number of seconds such as 30 or 2.5, not '") + text + "'";
    options.seconds = std::move(*limit);
    return "";
}

std::string SetJobs(CliOptions& options, const char* text) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // An empty text needs its own test, since strtol then leaves end at the terminator just as it
    // does after a good number. "4x" is caught by *end, and a number too large for long comes back
    // as LONG_MAX, which the upper bound refuses.
    if (*text == '\0' || *end != '\0' || n < 1 || n > kMaxJobs)
        return "takes a number of jobs from 1 to " + std::to_string(kMaxJobs) + ", not '" + text +
               "'";
    options.jobs = static_cast<int>(n);
    return "";
}

std::optional<std::string> JobsWritten(const CliOptions& options) {
    // Compares with a fresh CliOptions, so the default is stated in one place; -j given with the
    // default value is not written out.
    if (options.jobs == CliOptions{}.jobs) return std::nullopt;
    return std::string(" ").append(std::to_string(options.jobs));
}

// A whole number from `min` to `max` in `text`, or nullopt.
std::optional<long> NumberIn(const char* text, long min, long max) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || errno != 0 || n < min || n > max) return std::nullopt;
    return n;
}

// Serves both --rate and --max-rate. The range check comes before the cast, so the narrower field
// receives the number unchanged.
template <int32_t CliOptions::*field>
std::string SetRate(CliOptions& options, const char* text) {
    const std::optional<long> hz = NumberIn(text, kMinOutputRate, kMaxOutputRate);
    if (!hz)
        return "takes a rate in Hz from " + std::to_string(kMinOutputRate) + " to " +
               std::to_string(kMaxOutputRate) + ", not '" + text + "'";
    options.*field = static_cast<int32_t>(*hz);
    return "";
}

template <int32_t CliOptions::*field>
std::optional<std::string> RateWritten(const CliOptions& options) {
    // Zero or less stands for an option not given; SetRate's lower bound keeps a stored rate from
    // being mistaken for that.
    if (options.*field <= 0) return std::nullopt;
    return std::string(" ").append(std::to_string(options.*field));
}

std::string SetChannels(CliOptions& options, const char* text) {
    const std::optional<long> n = NumberIn(text, 1, kMaxOutputChannels);
    if (!n)
        return "takes a number of channels from 1 to " + std::to_string(kMaxOutputChannels) +
               ", not '" + text + "'";
    // NumberIn has already limited the number to kMaxOutputChannels, so narrowing it loses
    // nothing, and its minimum of 1 keeps it apart from the unset value that ChannelsWritten tests
    // for.
    options.channels = static_cast<int16_t>(*n);
    return "";
}

std::optional<std::string> ChannelsWritten(const CliOptions& options) {
    if (options.channels <= 0) return std::nullopt;
    return std::string(" ").append(std::to_string(options.channels));
}

std::string SetCh34(CliOptions& options, const char* word) {
    const std::optional<size_t> row = conv::Ch34RowByWord(word);
    if (!row) return NotOneOf(kCh34Words, word);
    options.ch34Item = static_cast<int>(*row);  // the combo box's items are the rows
    return "";
}

std::optional<std::string> Ch34Written(const CliOptions& options) {
    // A negative item means that --ch34 was not given. The default mode is written out when it was
    // chosen explicitly, unlike the default of --long.
    if (options.ch34Item < 0) return std::nullopt;
    return std::string(" ") + conv::kCh34Modes[conv::Ch34RowOfItem(options.ch34Item)].cliWord;
}

std::string SetLong(CliOptions& options, const char* word) {
    const std::optional<size_t> row = LongOutputsRowByWord(word);
    if (!row) return NotOneOf(kLongWords, word);
    options.longOutputs = kLongOutputs[*row].choice;
    return "";
}

std::optional<std::string> LongWritten(const CliOptions& options) {
    // The field cannot tell an explicit --long=rf64 from no --long at all, and as both mean the
    // same, neither is written.
    if (options.longOutputs == kDefaultLongOutputs) return std::nullopt;
    return std::string("=") + kLongOutputs[LongOutputsRowOf(options.longOutputs)].word;
}

// Shares its field with --long, so whichever of the two is applied last decides.
std::string SetNoRf64(CliOptions& options, const char*) {
    options.longOutputs = PastRiff::Refuse;
    return "";
}

// LongWritten returns text for this choice too, so a writer that took both rows would state it
// twice. Only the row of --long has a hintPlace.
std::optional<std::string> NoRf64Written(const CliOptions& options) {
    if (options.longOutputs == PastRiff::Refuse) return "";
    return std::nullopt;
}

// --- The table ------------------------------------------------------------------------------

using enum BesideInspect;

// Designated initializers must follow the order in which OptionRow declares its members, so a new
// row has to keep that order; members left out take their defaults. A hintPlace is independent of
// the row's position, but no two rows may share one.
constexpr OptionRow kOptions[] = {
    {.name = "inspect",
     .letter = 'n',
     .hintPlace = 1,
     .apply = SetMode<Mode::Inspect>,
     .written = ModeWritten<Mode::Inspect>,
     .help = "only choose each INPUT: print its header; exit 0 when the\n"
             "same command without -n would convert it (-4, --ch34,\n"
             "--zero-ch12, --channels, --rate, --max-rate, -t and\n"
             "--long count; with --channels, --rate or --max-rate the\n"
             "output's channels and rate go to standard error), 1 and\n"
             "the reason when it would refuse it"},
    {.name = "output",
     .letter = 'o',
     .value = "FILE",
     .inspect = Refused,
     .apply = SetText<&CliOptions::output>,
     .written = TextWritten<&CliOptions::output>,
     .help = "the output file of the one INPUT, named exactly FILE;\n"
             "-, /dev/stdout and /dev/fd/1 are standard output\n"
             "(default: INPUT without its last four bytes, followed\n"
             "by _32bit.wav, or by _32bit_4ch.wav with -4)"},
    {.name = "output-dir",
     .letter = 'd',
     .value = "DIR",
     .inspect = Refused,
     .apply = SetOutputDir,
     .written = TextWritten<&CliOptions::outputDir>,
     .help = "put each output under its default file name in DIR,\n"
             "made first (with its parents) when it is missing"},
    {.name = "copy-other",
     .apply = SetFlag<&CliOptions::copyOther>,
     .written = FlagWritten<&CliOptions::copyOther>,
     .help = "copy the files of a folder INPUT that are no audio (cover\n"
             "art, cue sheets) to their places under DIR too; an\n"
             "existing file is replaced with -y only"},
    {.name = "update",
     .apply = SetFlag<&CliOptions::update>,
     .written = FlagWritten<&CliOptions::update>,
     .help = "skip each input whose output in DIR is up to date (made\n"
             "from the input as it is, with the same conversion\n"
             "options); convert the others again, replacing their\n"
             "outputs as -y does"},
    {.name = "seconds",
     .letter = 't',
     .value = "TEXT",
     .inspect = Counts,
     .hintPlace = 5,
     .apply = SetSeconds,
     .written = TextWritten<&CliOptions::seconds>,
     .help = "convert only about the first TEXT seconds (whole blocks)"},
    {.name = "yes",
     .letter = 'y',
     .inspect = Refused,
     .hintPlace = 12,
     .apply = SetFlag<&CliOptions::yes>,
     .written = FlagWritten<&CliOptions::yes>,
     .help = "replace an existing output file as the new one takes its\n"
             "name; without -y an existing output is never touched and\n"
             "its input is refused"},
    {.name = "four-channel",
     .letter = '4',
     .inspect = Counts,
     .hintPlace = 2,
     .apply = SetFlag<&CliOptions::fourChannel>,
     .written = FlagWritten<&CliOptions::fourChannel>,
     .help = "write four channels instead of the input's channels"},
    {.name = "ch34",
     .value = "MODE",
     .words = &kCh34Words,
     .inspect = Counts,
     .hintPlace = 3,
     .apply = SetCh34,
     .written = Ch34Written,
     .help = "what channels 3 and 4 of -4 carry"},
    {.name = "zero-ch12",
     .inspect = Counts,
     .hintPlace = 4,
     .apply = SetFlag<&CliOptions::zeroCh12>,
     .written = FlagWritten<&CliOptions::zeroCh12>,
     .help = "channels 1 and 2 of -4 are silent"},
    {.name = "channels",
     .value = "N",
     .inspect = Counts,
     .hintPlace = 9,
     .apply = SetChannels,
     .written = ChannelsWritten,
     .help = "write N channels (1 to 32): the conversion's own first (the\n"
             "input's, or the four of -4), then silent ones; fewer than\n"
             "its own refuse the input"},
    {.name = "rate",
     .value = "HZ",
     .inspect = Counts,
     .hintPlace = 10,
     .apply = SetRate<&CliOptions::rate>,
     .written = RateWritten<&CliOptions::rate>,
     .help = "write every output at HZ (8000 to 768000): an input of\n"
             "another rate is resampled (very high quality, libsoxr)"},
    {.name = "max-rate",
     .value = "HZ",
     .inspect = Counts,
     .hintPlace = 11,
     .apply = SetRate<&CliOptions::maxRate>,
     .written = RateWritten<&CliOptions::maxRate>,
     .help = "resample only inputs above HZ, to the highest rate of\n"
             "their family (44.1 or 48 kHz times a power of two) at\n"
             "most HZ: with 96000, 192000 becomes 96000 and 176400\n"
             "88200; 96000 and 88200 stay as they are"},
    {.name = "long",
     .value = "FORM",
     .words = &kLongWords,
     .inspect = Counts,
     .hintPlace = 6,
     .apply = SetLong,
     .written = LongWritten,
     .help = "what an output past 4 GiB becomes\n"
             "On a pipe (-o - that is no file) RIFF \"to the end\" is\n"
             "written in place of RF64; a stream INPUT (-) whose\n"
             "length is not known converts to its end, as RIFF that\n"
             "becomes RF64 when it passes 4 GiB"},
    // The hint writes it as --long=refuse.
    {.name = "no-rf64",
     .inspect = Counts,
     .apply = SetNoRf64,
     .written = NoRf64Written,
     .help = "the same as --long=refuse"},
    {.name = "keep-tags",
     .inspect = Counts,
     .hintPlace = 7,
     .apply = SetFlag<&CliOptions::keepTags>,
     .written = FlagWritten<&CliOptions::keepTags>,
     .help = "copy the INPUT's LIST, id3, bext, iXML and cue chunks\n"
             "before the output's samples (a chunk over 16 MiB is left\n"
             "out); of standard input, those before its samples"},
    {.name = "sync",
     .hintPlace = 8,
     .apply = SetFlag<&CliOptions::sync>,
     .written = FlagWritten<&CliOptions::sync>,
     .help = "flush every output and its folder to the device before\n"
             "it counts as converted (removable media, boards whose\n"
             "power is pulled); a replacement with -y always is"},
    // A pipe's one stream needs no jobs.
    {.name = "jobs",
     .letter = 'j',
     .value = "N",
     .apply = SetJobs,
     .written = JobsWritten,
     .help = "convert up to N inputs at once, on threads (default: 1);\n"
             "the logs still come whole and in the order of the inputs"},
    // The hint is for a user to run: it shows what it does (neither the log nor -q).
    {.name = "log",
     .apply = SetFlag<&CliOptions::log>,
     .written = FlagWritten<&CliOptions::log>,
     .help = "print the window's log (each INPUT's header and steps)\n"
             "on standard output, on standard error with -o -\n"
             "(-n prints its header without it, unless -q)"},
    {.name = "quiet",
     .letter = 'q',
     .apply = SetFlag<&CliOptions::quiet>,
     .written = FlagWritten<&CliOptions::quiet>,
     .help = "print only the reasons for refusals and failures: no\n"
             "warnings, summary, progress bar or start-up warning"},
    {.name = "help",
     .letter = 'h',
     .apply = SetMode<Mode::Help>,
     .written = ModeWritten<Mode::Help>,
     .help = "show this help"},
    {.name = "version",
     .letter = 'V',
     .apply = SetMode<Mode::Version>,
     .written = ModeWritten<Mode::Version>,
     .help = "show the version"},
};

// What getopt_long and the hint need of the table: each name and letter once, letters that
// getopt does not return for its own errors, each place in the hint once, a handling for
// every row, and a value for the words to be.
constexpr bool WellFormed() {
    const size_t count = std::size(kOptions);
    for (size_t i = 0; i < count; ++i) {
        const OptionRow& row = kOptions[i];
        if (!row.apply || !row.written || !row.help) return false;
        if (row.letter == '?' || row.letter == ':' || row.letter == '-') return false;
        if (row.words && !row.value) return false;
        // Starting after i compares each pair of rows once and never a row with itself.
        for (size_t j = i + 1; j < count; ++j) {
            const OptionRow& other = kOptions[j];
            // The string_view makes this compare characters; two const char* would be compared by
            // address.
            if (std::string_view(row.name) == other.name) return false;
            // Rows without a letter all hold 0, so only real letters have to differ. The next test
            // likewise lets rows without a place in the hint repeat.
            if (row.letter != 0 && row.letter == other.letter) return false;
            if (row.hintPlace > 0 && row.hintPlace == other.hintPlace) return false;
        }
    }
    return true;
}
static_assert(WellFormed(),
              "kOptions: a name, letter or hint place twice, or a row without "
              "its handling");

}  // namespace

// The table has static storage, so the span and references to its rows stay valid for the whole
// run.
std::span<const OptionRow> OptionTable() { return kOptions; }

const OptionRow& OptionNamed(std::string_view name) {
    for (const OptionRow& row : kOptions)
        if (name == row.name) return row;
    // The name must match in full and without its dashes. An unknown one throws, so callers get a
    // real row and need no check for a missing one.
    throw std::logic_error("no option --" + std::string(name));
}

std::string Spelled(const OptionRow& row) {
    // Gives "-n" for inspect and "--ch34" for ch34. The braces matter: they build a string of the
    // two characters, where parentheses would take '-' as a count and repeat the letter.
    return row.letter != 0 ? std::string{'-', row.letter} : std::string("--") + row.name;
}

std::string ListOf(const std::vector<std::string>& items, const char* last) {
    std::string list;
    for (size_t i = 0; i < items.size(); ++i) {
        // The last separator goes only before the final item: with "or", three items give "a, b or
        // c", two give "a or b", one stands alone, and an empty list gives an empty string.
        if (i > 0) list += i + 1 == items.size() ? std::string(" ") + last + " " : ", ";
        list += items[i];
    }
    return list;
}
