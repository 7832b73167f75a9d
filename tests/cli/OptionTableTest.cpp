// The option table read back: each command line of a table (every option, its spelled-out,
// bundled, attached and cut forms), parsed, written out again as the next-step hint's
// command and parsed once more, asks for the same conversion, field by field; and -n takes
// every option but those that name or replace an output.
#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string_view>

#include "CliHarness.h"
#include "CliOptions.h"
#include "OptionTable.h"
#include "Reasons.h"

// Every field, for a failure's message.
static void PrintTo(const CliOptions& o, std::ostream* os) {
    auto text = [](const std::optional<std::string>& s) { return s ? "'" + *s + "'" : "none"; };
    *os << "{mode " << static_cast<int>(o.mode) << ", inputs";
    for (const std::string& input : o.inputs) *os << " '" << input << "'";
    *os << ", output " << text(o.output) << ", outputDir " << text(o.outputDir) << ", seconds "
        << text(o.seconds) << ", yes " << o.yes << ", quiet " << o.quiet << ", fourChannel "
        << o.fourChannel << ", ch34Item " << o.ch34Item << ", zeroCh12 " << o.zeroCh12
        << ", longOutputs " << static_cast<int>(o.longOutputs) << ", keepTags " << o.keepTags
        << ", sync " << o.sync << ", jobs " << o.jobs << ", copyOther " << o.copyOther
        << ", update " << o.update << ", log " << o.log << ", channels " << o.channels
        << ", rate " << o.rate << ", maxRate " << o.maxRate << "}";
}

namespace cli_test {
namespace {

// What the hint was made for: a FLAC file refused as it is, whose decoded stream has the
// name of a WAV file.
constexpr const char* kRefused = "take.flac";
constexpr const char* kAsWav = "take.wav";

std::optional<CliOptions> Parse(std::vector<std::string> words, std::string& error) {
    words.insert(words.begin(), "s32conv-cli");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(words.size()), argv.data(), error);
}

// The words of `command` as bash reads them, without the first.
std::vector<std::string> ArgumentsOf(const std::string& command) {
    const RunResult r = Run({"/bin/bash", "-c", "printf '%s\\0' " + command});
    EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.err;
    std::vector<std::string> words;
    for (size_t start = 0, end; (end = r.out.find('\0', start)) != std::string::npos;
         start = end + 1)
        words.push_back(r.out.substr(start, end - start));
    if (!words.empty()) words.erase(words.begin());
    return words;
}

const OptionRow* RowOfLetter(char letter) {
    for (const OptionRow& row : OptionTable())
        if (row.letter == letter) return &row;
    return nullptr;
}

// The row that "--KEY" stands for: the one it spells out, or the one it starts.
const OptionRow* RowOfLong(std::string_view key) {
    const OptionRow* started = nullptr;
    for (const OptionRow& row : OptionTable()) {
        if (key == row.name) return &row;
        if (std::string_view(row.name).starts_with(key)) started = &row;
    }
    return started;
}

// Whether `args` give the option of `row`, in any form: --name or a start of it (with
// "=VALUE" or the value after it), -x alone or in a bundle (with its value attached).
bool Gives(const std::vector<std::string>& args, const OptionRow& row) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") return false;
        if (arg.starts_with("--")) {
            const size_t equals = arg.find('=');
            const OptionRow* given = RowOfLong(std::string_view(arg).substr(2, equals - 2));
            if (given == &row) return true;
            if (given && given->value && equals == std::string::npos) ++i;
        } else if (arg.size() > 1 && arg[0] == '-') {
            for (size_t k = 1; k < arg.size(); ++k) {
                const OptionRow* given = RowOfLetter(arg[k]);
                if (given == &row) return true;
                if (given && given->value) {
                    if (k + 1 == arg.size()) ++i;
                    break;
                }
            }
        }
    }
    return false;
}

struct LineCase {
    std::vector<std::string> args;
    const char* output;  // the output of the hint's command; nullptr for none (-n)
};

std::vector<LineCase> LineCases() {
    std::vector<LineCase> cases = {
        {{"-4", "--ch34", "mono", "-t", "1.5", "-y", kRefused}, "take_32bit_4ch.wav"},
        {{"-4yt2.5", "--ch34=mono-inverted", "--zero-ch12", kRefused}, "take_32bit_4ch.wav"},
        {{"--four", "--ch=stereo", "--zero", "--keep", "--sy", "--lon=open", kRefused},
         "take_32bit_4ch.wav"},
        {{"--no-rf64", "-o", "my take.wav", kRefused}, "my take.wav"},
        {{kRefused, "-oit's \"32\".wav"}, "it's \"32\".wav"},
        {{"-n", "-4", "--long", "refuse", "-t", "30", kRefused}, nullptr},
        {{"--inspect", "--four-channel", "--keep-tags", "--sync", "--no", kRefused}, nullptr},
        {{"-d", "out dir", "-j", "4", "-q", kRefused, "b.wav"}, "out dir/take_32bit.wav"},
        {{"-qj3", "-do", kRefused, "b.wav"}, "o/take_32bit.wav"},
        {{"--output=x.wav", "--yes", "--sync", "--seconds=1", kRefused}, "x.wav"},
        {{"--output-dir=o", "--jobs=2", "--quiet", "--long=rf64", kRefused}, "o/take_32bit.wav"},
        {{"--copy-other", "--update", "--log", "-d", "o", kRefused}, "o/take_32bit.wav"},
        {{"-4", "--channels", "8", "--rate", "48000", kRefused}, "take_32bit_4ch.wav"},
        {{"--chan=6", "--max=96000", "-y", kRefused}, "take_32bit.wav"},
        {{"-n", "--max-rate=88200", "--channels=2", kRefused}, nullptr},
        {{"-y", "--", "-n.flac"}, "take_32bit.wav"},
        // They answer without a conversion: there is no hint.
        {{"--help"}, nullptr},
        {{"-h", "--bogus"}, nullptr},
        {{"--vers"}, nullptr},
        {{"-V"}, nullptr},
    };
    // Every word of every value that has words (-4 for those of --ch34).
    for (const OptionRow& row : OptionTable()) {
        if (!row.words) continue;
        for (const OptionWord& word : row.words->list())
            cases.push_back(
                {{"-4", std::string("--") + row.name, word.word, kRefused}, "take_32bit_4ch.wav"});
    }
    return cases;
}

std::string Shown(const std::vector<std::string>& args) {
    std::string line = "s32conv-cli";
    for (const std::string& arg : args) line += " [" + arg + "]";
    return line;
}

TEST(OptionTable, EveryOptionIsInACommandLineOfTheTable) {
    const std::vector<LineCase> cases = LineCases();
    for (const OptionRow& row : OptionTable()) {
        bool given = false;
        for (const LineCase& c : cases) given = given || Gives(c.args, row);
        EXPECT_TRUE(given) << "no command line gives --" << row.name;
    }
}

// What the hint's command leaves out or writes in its own way: its one input is the
// stream, its output the one the file would have had (-d's folder in its name), and
// neither -j (one stream), -q and --log (the user is to see the run as it is), --copy-other
// nor --update (no folder).
CliOptions AsTheHintAsksFor(CliOptions options, const char* output) {
    options.inputs = {kStdStream};
    options.output = output ? std::optional<std::string>(output) : std::nullopt;
    options.outputDir.reset();
    options.jobs = CliOptions{}.jobs;
    options.quiet = false;
    options.log = false;
    options.copyOther = false;
    options.update = false;
    return options;
}

TEST(OptionTable, TheHintAsksForTheConversionOfItsCommandLine) {
    for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(Shown(c.args));
        std::string error;
        const std::optional<CliOptions> given = Parse(c.args, error);
        ASSERT_TRUE(given) << error;
        if (given->mode == CliOptions::Mode::Help || given->mode == CliOptions::Mode::Version)
            continue;
        const std::string hint = CommandReadingStdin(*given, kAsWav);
        SCOPED_TRACE(hint);
        const std::optional<CliOptions> again = Parse(ArgumentsOf(hint), error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(*again, AsTheHintAsksFor(*given, c.output));
    }
}

// The hint's order and spellings, which its users read and scripts match.
TEST(OptionTable, TheHintWritesTheOptionsInItsOwnOrder) {
    struct Case {
        std::vector<std::string> args;
        const char* hint;
    };
    const Case cases[] = {
        {{"--no-rf64", "-qj2", "--sync", "--keep-tags", "-y", "-t1.5", "--zero-ch12", "--ch34",
          "mono", "-4", "-d", "out", kRefused},
         "s32conv-cli -4 --ch34 mono --zero-ch12 -t 1.5 --long=refuse --keep-tags --sync -y "
         "-o out/take_32bit_4ch.wav -"},
        {{"--sync", "-n", "--long", "open", kRefused}, "s32conv-cli -n --long=open --sync -"},
        {{"-y", "--max-rate=96000", "--channels", "8", "--sync", "-4", kRefused},
         "s32conv-cli -4 --sync --channels 8 --max-rate 96000 -y -o take_32bit_4ch.wav -"},
        {{kRefused}, "s32conv-cli -o take_32bit.wav -"},
        {{"-o", "x.wav", kRefused}, "s32conv-cli -o x.wav -"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<CliOptions> given = Parse(c.args, error);
        ASSERT_TRUE(given) << Shown(c.args) << ": " << error;
        EXPECT_EQ(CommandReadingStdin(*given, kAsWav), c.hint) << Shown(c.args);
    }
}

// -n writes nothing: beside it, an option that names or replaces an output is a usage
// error; every other one asks what it asks without -n.
TEST(OptionTable, InspectTakesEveryOptionButThoseOfAnOutput) {
    for (const LineCase& c : LineCases()) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-n");
        SCOPED_TRACE(Shown(args));
        std::string error;
        const std::optional<CliOptions> given = Parse(c.args, error);
        ASSERT_TRUE(given) << error;
        if (given->mode != CliOptions::Mode::Convert) continue;
        bool refused = false;
        for (const OptionRow& row : OptionTable())
            refused = refused || (row.inspect == BesideInspect::Refused && Gives(c.args, row));
        const std::optional<CliOptions> inspect = Parse(args, error);
        if (refused) {
            EXPECT_FALSE(inspect);
            EXPECT_EQ(error, "-n (--inspect) writes nothing: it takes none of -o, -d and -y");
            continue;
        }
        ASSERT_TRUE(inspect) << error;
        CliOptions expected = *given;
        expected.mode = CliOptions::Mode::Inspect;
        EXPECT_EQ(*inspect, expected);
    }
}

}  // namespace
}  // namespace cli_test
