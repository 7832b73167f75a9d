// s32conv-cli: the window's steps on the same form, without a window, for every INPUT.
#include <clocale>
#include <optional>
#include <string>

#include "Batch.h"
#include "CliOptions.h"
#include "Console.h"
#include "FolderWalk.h"
#include "OutputFolder.h"
#include "Signals.h"
#include "run/Outcome.h"

namespace {

constexpr int kDone = 0, kRefused = 1, kUsageError = 2;

// The build passes the project's version and the copyright line of LICENSE; the man pages
// end with the same notice.
const char* const kVersionText =
    "s32conv-cli " S32CONV_VERSION
    "\n"
    "Copyright (C) " S32CONV_COPYRIGHT
    "\n"
    "MIT License <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n";
const char* const kNoWarrantyText = "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

int main(int argc, char** argv) {
    // The length limit reads the user's decimal separator as in the window (and a dot too).
    std::setlocale(LC_ALL, "");
    cli_signals::Install();
    std::string error;
    std::optional<CliOptions> options = ParseCommandLine(argc, argv, error);
    Console console{ConsoleShows{}};
    // The command line says what to do; only then are its folder INPUTs walked (the parser
    // reads no file).
    if (options && (options->mode == CliOptions::Mode::Convert ||
                    options->mode == CliOptions::Mode::Inspect)) {
        error = WalkFolderInputs(*options);
        if (!error.empty()) options.reset();
    }
    if (!options) {
        console.Say(error);
        console.Put(2, "Try 's32conv-cli --help'.\n");
        return kUsageError;
    }
    if (options->mode == CliOptions::Mode::Help) {
        console.Put(1, UsageText());
        return kDone;
    }
    if (options->mode == CliOptions::Mode::Version) {
        // The window's start-up warning says the same in its own words.
        console.Put(1, std::string(kVersionText) + kStartupWarningCaption + ": " +
                           kStartupWarningText + "\n" + kNoWarrantyText);
        return kDone;
    }
    // The folder of -d is there before the first output, or the run does not start.
    if (options->outputDir) {
        if (const std::optional<FolderProblem> problem = MakeOutputFolder(*options->outputDir)) {
            console.Say(problem->message);
            if (!problem->usageError) return kRefused;
            console.Put(2, "Try 's32conv-cli --help'.\n");
            return kUsageError;
        }
    }
    return RunInputs(*options);
}
