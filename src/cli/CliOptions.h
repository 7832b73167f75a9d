// The command line of s32conv-cli.
#pragma once

#include <optional>
#include <string>

struct CliOptions {
    enum class Mode { Convert, Inspect, Help, Version };
    Mode mode = Mode::Convert;
    std::string input;
    std::optional<std::string> output;   // -o; otherwise the default name of (1)
    std::optional<std::string> seconds;  // -t: tick the length limit with this text
    bool yes = false;                    // -y: answer Yes to deleting an existing output
    bool quiet = false;                  // -q
    bool fourChannel = false;            // -4
    int ch34Item = -1;                   // --ch34: the item picked, -1 for none
    bool zeroCh12 = false;               // --zero-ch12
};

// Parses argv; on a usage error returns std::nullopt and sets `error`.
std::optional<CliOptions> ParseCommandLine(int argc, char** argv, std::string& error);

extern const char* const kUsage;
