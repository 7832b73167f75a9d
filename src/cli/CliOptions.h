// The command line of s32conv-cli: what it asks for, as the option table (OptionTable.h)
// stores it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "LongOutputs.h"
#include "run/OutputShape.h"

struct CliOptions {
    enum class Mode { Convert, Inspect, Help, Version };
    Mode mode = Mode::Convert;
    std::vector<std::string> inputs;       // "-" is standard input
    std::optional<std::string> output;     // -o, one input only, the name exactly as given
    std::optional<std::string> outputDir;  // -d: each output under its default name there
    // -t: tick the length limit with this text, a number in the locale's notation
    std::optional<std::string> seconds;
    bool yes = false;          // -y: answer Yes to deleting an existing output
    bool quiet = false;        // -q: of standard error, the reasons only
    bool log = false;          // --log: the window's log on standard output
    bool fourChannel = false;  // -4
    int ch34Item = -1;         // --ch34: the item picked, -1 for none
    bool zeroCh12 = false;     // --zero-ch12
    // --long: what an output past 4 GiB becomes; --no-rf64 is --long=refuse
    PastRiff longOutputs = kDefaultLongOutputs;
    bool keepTags = false;  // --keep-tags
    bool sync = false;      // --sync: every output on the device before it counts
    int jobs = 1;           // -j
    bool copyOther = false;  // --copy-other: a folder INPUT's other files go into -d too
    bool update = false;     // --update: outputs up to date are skipped (UpdateState.h)
    int16_t channels = 0;    // --channels: the output's channels, 0 for the conversion's own
    int32_t rate = 0;        // --rate: every output's rate, 0 for the input's
    int32_t maxRate = 0;     // --max-rate: the highest output rate, 0 for none

    // What the walk of folder INPUTs made of them (FolderWalk.h): a folder INPUT is
    // replaced by its audio files, and each input gets the folder below -d that its output
    // goes to ("" for an input named, or one at the top of its folder INPUT).
    bool walked = false;
    std::vector<std::string> subfolders;  // by input, when walked
    // The files under the folders that are no audio, and their folders below -d.
    std::vector<std::string> otherFiles, otherSubfolders;

    // "-", "/dev/stdout" and "/dev/fd/1" after -o all mean standard output: a stream that
    // gets its header once, whatever it leads to.
    bool OutputToStdout() const {
        return output && (*output == "-" || *output == "/dev/stdout" || *output == "/dev/fd/1");
    }

    // The rate and channels of every output, as the plan takes them.
    OutputShape Shape() const {
        OutputShape shape;
        if (rate > 0) shape = {OutputShape::Rate::Exactly, rate};
        if (maxRate > 0) shape = {OutputShape::Rate::AtMost, maxRate};
        shape.channels = channels;
        return shape;
    }

    bool operator==(const CliOptions&) const = default;
};

// The name that stands for standard input as INPUT and for standard output after -o.
inline constexpr const char* kStdStream = "-";

// Parses argv by the usual conventions (getopt_long: bundled short options, attached and
// "=" values, unambiguous prefixes of long options, "--"); on a usage error returns
// std::nullopt and sets `error`. (CommandLine.cpp)
std::optional<CliOptions> ParseCommandLine(int argc, char** argv, std::string& error);

// The text of --help. (Usage.cpp)
std::string UsageText();
