// What a step of the form came to, and each outcome's facts in one row: the line the log
// shows, the file it concerns, its verdict and the reason the command-line tool gives. The
// command-line tool decides on the outcome and its errno, never on the log's text.
#pragma once

#include <span>

enum class Outcome {
    Done,       // the step did what was asked; no line of its own
    Converted,  // a conversion reached its end
    Cancelled,  // a dialog was cancelled

    // Choosing the input, and reading its header.
    InputNotOpened,     // the open test failed (the path is logged before the line)
    InputNotRegular,    // a FIFO, socket or device: refused without reading
    HeaderNotOpened,    // the header reader could not open the input
    FmtNotFound,        // the search for the fmt chunk gave up
    NotStereo,          // (2) is offered for stereo input only
    UnsupportedFormat,  // stereo, but neither 16-bit nor packed 24-bit samples; no line

    // Choosing the output.
    OutputIsInput,
    DeletionDeclined,  // No to deleting the existing file; no line
    DeletionFailed,

    // Refusals of a conversion, before the output is touched.
    NoMemory,
    NoDataChunk,
    BadChannelCount,
    UnsupportedWidth,
    FourChannelNeedsStereo,
    OutputTooLarge,
    OutputKept,        // No to replacing an existing output
    OutputNotOpened,   // the output could not be created or given its name
    OutputNotRegular,  // the name is a device, a FIFO or a folder: left as it is
    OutputBusy,        // another run is writing a file under that name
    OutputAppeared,    // a file took the name after the question; asked again, never logged

    // Ends of a conversion before its end; the output stays a valid WAV of the blocks before.
    Interrupted,  // a stop was requested (a signal, for the command line); no line
    ReadFailed,
    WriteFailed,
    SeekFailed,
    CloseFailed,
    OutputVanished,  // the output was removed (its folder, say) during the run
};
// The table of rows holds one for every outcome up to this one.
inline constexpr Outcome kLastOutcome = Outcome::OutputVanished;

// How the command line counts an outcome in the summary of several inputs: the tool
// declined the input or the output (refused), or the system made a step fail (failed).
enum class Verdict { Converted, Refused, Failed };

// The file an outcome is about, which the reason on stderr names.
enum class Concerns { Input, Output };

struct OutcomeRow {
    Outcome outcome;
    const char* logLine;  // the line the log shows, nullptr for none
    Concerns file;
    Verdict verdict;
    const char* reason;  // for stderr, after the file's name
    // The step got no input to judge (none chosen, none opened): a run goes no further,
    // not even to the output step that shows a conversion's refusal in the log.
    bool stopsBeforeOutput = false;
};

const OutcomeRow& RowOf(Outcome outcome);
// Every row, in the enum's order.
std::span<const OutcomeRow> OutcomeRows();

struct StepResult {
    Outcome outcome = Outcome::Done;
    int error = 0;  // errno where the system gave a reason, else 0

    bool Ok() const { return outcome == Outcome::Done || outcome == Outcome::Converted; }
};

// The log line of `outcome`, or nullptr when it logs none.
inline const char* LogLine(Outcome outcome) { return RowOf(outcome).logLine; }

// The texts of the two message boxes.
extern const char* const kStartupWarningText;
extern const char* const kStartupWarningCaption;
extern const char* const kReplaceQuestionText;
extern const char* const kReplaceQuestionCaption;
