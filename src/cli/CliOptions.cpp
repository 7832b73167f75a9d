#include "CliOptions.h"

#include <cstring>

#include "conv/Ch34Modes.h"

const char* const kUsage =
    "Usage: s32conv-cli [OPTIONS] INPUT\n"
    "Converts a stereo WAV file of 16-bit or packed 24-bit samples to 32-bit samples,\n"
    "with the same steps as the s32conv window: (1) choose INPUT, (2) choose the output,\n"
    "then (3b) the same-channel conversion or, with -4, (3) the four-channel conversion.\n"
    "The log lines of the window go to standard output as they are written.\n"
    "\n"
    "Options:\n"
    "  -n, --inspect        only choose INPUT: print its header; exit 0 when it can be\n"
    "                       converted\n"
    "  -o, --output FILE    the output file (default: INPUT without its last four\n"
    "                       characters, followed by _32bit_4ch.wav)\n"
    "  -t, --seconds TEXT   convert only about the first TEXT seconds (whole blocks)\n"
    "  -y, --yes            delete an existing output file; without -y an existing\n"
    "                       output is never touched and the tool exits with 1\n"
    "  -4, --four-channel   write four channels instead of the input's channels\n"
    "      --ch34 MODE      channels 3 and 4 of -4: stereo, mono, mono-inverted\n"
    "                       (mono, then its negation) or mono-inverted2 (the negation,\n"
    "                       then mono); default: stereo\n"
    "      --zero-ch12      channels 1 and 2 of -4 are silent\n"
    "  -q, --quiet          print neither the start-up warning nor the log\n"
    "  -h, --help           show this help\n"
    "  -V, --version        show the version\n"
    "\n"
    "Exit status: 0 done (or, with -n, the input can be converted); 1 the input or the\n"
    "output was refused or the conversion failed; 2 a usage error.\n"
    "\n"
    "Examples:\n"
    "  s32conv-cli -n take1.wav\n"
    "  s32conv-cli -o take1_s32.wav take1.wav\n"
    "  s32conv-cli -4 --ch34 mono-inverted --zero-ch12 -t 30 -y take1.wav\n";

namespace {

int Ch34Item(const std::string& word) {
    const conv::Ch34ModeRow* row = conv::Ch34ModeByWord(word);
    return row != nullptr ? row->mode : -2;
}

}  // namespace

std::optional<CliOptions> ParseCommandLine(int argc, char** argv, std::string& error) {
    CliOptions options;
    bool ch34Given = false;
    bool inspect = false;
    bool onlyInputs = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string text;
        if (onlyInputs || arg == "-" || arg.empty() || arg[0] != '-') {
            if (!options.input.empty()) {
                error = "more than one input file";
                return std::nullopt;
            }
            options.input = arg;
        } else if (arg == "--") {
            onlyInputs = true;
        } else if (arg == "-h" || arg == "--help") {
            options.mode = CliOptions::Mode::Help;
            return options;
        } else if (arg == "-V" || arg == "--version") {
            options.mode = CliOptions::Mode::Version;
            return options;
        } else if (arg == "-n" || arg == "--inspect") {
            inspect = true;
        } else if (arg == "-o" || arg == "--output") {
            if (!value(text)) return std::nullopt;
            options.output = text;
        } else if (arg == "-t" || arg == "--seconds") {
            if (!value(text)) return std::nullopt;
            options.seconds = text;
        } else if (arg == "-y" || arg == "--yes") {
            options.yes = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "-4" || arg == "--four-channel") {
            options.fourChannel = true;
        } else if (arg == "--ch34") {
            if (!value(text)) return std::nullopt;
            options.ch34Item = Ch34Item(text);
            ch34Given = true;
            if (options.ch34Item < -1) {
                error = "--ch34 takes stereo, mono, mono-inverted or mono-inverted2, not '" + text +
                        "'";
                return std::nullopt;
            }
        } else if (arg == "--zero-ch12") {
            options.zeroCh12 = true;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (options.input.empty()) {
        error = "no input file given";
        return std::nullopt;
    }
    if ((ch34Given || options.zeroCh12) && !options.fourChannel) {
        error = "--ch34 and --zero-ch12 need -4 (--four-channel)";
        return std::nullopt;
    }
    if (inspect) {
        if (options.output || options.seconds || options.yes || options.fourChannel) {
            error = "-n (--inspect) takes no conversion options";
            return std::nullopt;
        }
        options.mode = CliOptions::Mode::Inspect;
    }
    return options;
}
