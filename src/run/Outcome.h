// What a step of the form came to, and each outcome's facts in one row below: the line the
// log shows, the file it concerns, its verdict and the reason the command-line tool gives.
// A new outcome is an enumerator and its row here, and the rule that returns it. The
// command-line tool decides on the outcome and its errno, never on the log's text.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string>

enum class Outcome {
    Done,       // the step did what was asked; no line of its own
    Converted,  // a conversion reached its end
    Cancelled,  // a dialog was cancelled

    // Choosing the input, and reading its header.
    InputNotOpened,     // the open test failed (the path is logged before the line)
    InputNotRegular,    // a FIFO, socket or device: refused without reading
    HeaderNotOpened,    // the header reader could not open the input
    FmtNotFound,        // the search for the fmt chunk gave up
    DecoderRefused,     // the command line's decoder could not open the input; no line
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
    OutputPastFileLimit,   // past the file-size limit or the file system's largest file
    OutputKept,            // No to replacing an existing output
    OutputNotOpened,       // the output could not be created or given its name
    OutputNotReplaced,     // the file agreed to replace could not give up its name; it stays
    OutputNotRegular,      // the name is a device, a FIFO or a folder: left as it is
    OutputDanglingLink,    // the name is a symbolic link to nothing: left as it is
    OutputBusy,            // another run is writing a file under that name
    OutputAppeared,        // a file took the name after the question; asked again, never logged
    OutputIsTerminal,      // the command line's WAV data would go to a terminal
    InputIsTerminal,       // the command line's WAV data would come from a terminal
    InputIsFolder,         // the command line's standard input is a folder
    OutputClaimed,         // an earlier input of the same command line writes that file
    OutputIsAnotherInput,  // the output is another input of the same command line

    // Ends of a conversion before its end; the output stays a valid WAV of the blocks before.
    Interrupted,  // a stop was requested (a signal, for the command line); no line
    ReadFailed,
    WriteFailed,
    HeaderWriteFailed,  // the sizes in the header could not be written; logged as a failed seek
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

namespace outcome_rows {
using O = Outcome;
using V = Verdict;
inline constexpr Concerns In = Concerns::Input;
inline constexpr Concerns Out = Concerns::Output;
inline constexpr bool kStops = true;

// The open test's line ends with a blank, the header reader's does not.
inline constexpr const char* kOpenTestLine = "ファイルがオープンできません。エラー ";
inline constexpr const char* kOutputNotOpenedLine = "出力ファイルのオープンに失敗しました。エラー";
inline constexpr const char* kWriteFailedLine = "出力ファイルの書き込みに失敗しました。エラー";
inline constexpr const char* kNoStereoInput =
    "not a stereo file of 16-bit or packed 24-bit samples";
inline constexpr const char* kExistingKept = "exists and was not touched; -y replaces it";
inline constexpr const char* kAnotherRun =
    "another conversion is writing this file; it was not touched";

// One row per outcome, in the enum's order.
inline constexpr OutcomeRow kRows[] = {
    {O::Done, nullptr, In, V::Converted, "done"},
    {O::Converted, "ファイル書き込み終了", In, V::Converted, "done"},
    {O::Cancelled, nullptr, In, V::Refused, "no file chosen", kStops},

    {O::InputNotOpened, kOpenTestLine, In, V::Failed, "cannot be opened", kStops},
    {O::InputNotRegular, kOpenTestLine, In, V::Refused,
     "not a regular file (a FIFO, socket or device); nothing was read", kStops},
    {O::HeaderNotOpened, "ファイルがオープンできません。エラー", In, V::Failed, "cannot be opened"},
    // The reader's own last line says it.
    {O::FmtNotFound, nullptr, In, V::Refused, "no fmt chunk found: not a WAV file"},
    // The window has no decoder. The detail says what the file is and the decoder's words.
    {O::DecoderRefused, nullptr, In, V::Refused, "cannot be decoded", kStops},
    {O::NotStereo, "エラー：　チェンネル数は２（ステレオ）しか選べません。", In, V::Refused,
     kNoStereoInput},
    {O::UnsupportedFormat, nullptr, In, V::Refused, kNoStereoInput},

    {O::OutputIsInput, "出力ファイルが入力ファイルと同じです。エラー", Out, V::Refused,
     "is the input file; choose another output"},
    {O::DeletionDeclined, nullptr, Out, V::Refused, kExistingKept},
    {O::DeletionFailed, "ファイルの削除に失敗しました。エラー", Out, V::Failed, "cannot delete"},

    {O::NoMemory, "メモリーの確保に失敗しました。エラー", Out, V::Failed, "out of memory"},
    {O::NoDataChunk, "データチャンクが見つかりません。エラー", In, V::Refused,
     "no data chunk found"},
    {O::BadChannelCount, "チャンネル数が正しくありません。エラー", In, V::Refused,
     "the channel count is not valid"},
    {O::UnsupportedWidth, "16ビットか3バイト24ビットのサンプルしか変換できません。エラー", In,
     V::Refused, "only 16-bit and packed 24-bit samples can be converted"},
    {O::FourChannelNeedsStereo, "4ch変換はステレオ（2チャンネル）の入力しか選べません。エラー", In,
     V::Refused, "the four-channel conversion takes stereo input only"},
    {O::OutputTooLarge, "出力ファイルが4GBを超えるため変換できません。エラー", Out, V::Refused,
     "would pass the 4 GiB that a WAV file can hold; -t converts the start"},
    // The window shows the line of an output that cannot be created; the detail gives the
    // planned size and the limit.
    {O::OutputPastFileLimit, kOutputNotOpenedLine, Out, V::Refused,
     "would pass the largest file that may be written there"},
    {O::OutputKept, "出力ファイルを残すため、変換を中止しました。エラー", Out, V::Refused,
     kExistingKept},
    {O::OutputNotOpened, kOutputNotOpenedLine, Out, V::Failed, "cannot create"},
    {O::OutputNotReplaced, kOutputNotOpenedLine, Out, V::Failed, "cannot replace"},
    {O::OutputNotRegular, kOutputNotOpenedLine, Out, V::Refused,
     "is not a regular file (a device, FIFO or folder); left as it is"},
    {O::OutputDanglingLink, kOutputNotOpenedLine, Out, V::Refused,
     "is a dangling symbolic link; it was not touched"},
    {O::OutputBusy, kOutputNotOpenedLine, Out, V::Refused, kAnotherRun},
    {O::OutputAppeared, nullptr, Out, V::Refused, kAnotherRun},
    // The window meets none of these five: no line. After the reasons of OutputClaimed and
    // OutputIsAnotherInput comes the other input.
    {O::OutputIsTerminal, nullptr, Out, V::Refused,
     "will not write a WAV file to a terminal; redirect it or use -o FILE"},
    {O::InputIsTerminal, nullptr, In, V::Refused,
     "will not read a WAV file from a terminal; redirect it or name a file", kStops},
    // As a folder named as the input, which cannot be opened as a file: failed, not refused.
    {O::InputIsFolder, nullptr, In, V::Failed, "is a folder, not a WAV file; nothing was read",
     kStops},
    {O::OutputClaimed, nullptr, Out, V::Refused, "is the output of an earlier input"},
    {O::OutputIsAnotherInput, nullptr, Out, V::Refused,
     "is another input of this run; it was not touched"},

    {O::Interrupted, nullptr, Out, V::Failed,
     "interrupted; the blocks written so far are a valid WAV file"},
    {O::ReadFailed, "入力ファイルの読み込みに失敗しました。エラー", In, V::Failed, "read error"},
    {O::WriteFailed, kWriteFailedLine, Out, V::Failed, "write error"},
    {O::HeaderWriteFailed, "出力ファイルのシークに失敗しました。エラー", Out, V::Failed,
     "cannot update the header"},
    {O::CloseFailed, "出力ファイルのクローズに失敗しました。エラー", Out, V::Failed,
     "cannot close"},
    {O::OutputVanished, kWriteFailedLine, Out, V::Failed, "was removed during the conversion"},
};
// RowOf indexes the table by the outcome's value.
static_assert(std::size(kRows) == static_cast<size_t>(kLastOutcome) + 1,
              "one row for every outcome");

}  // namespace outcome_rows

constexpr const OutcomeRow& RowOf(Outcome outcome) {
    return outcome_rows::kRows[static_cast<size_t>(outcome)];
}
// Every row, in the enum's order.
constexpr std::span<const OutcomeRow> OutcomeRows() { return outcome_rows::kRows; }

// What a call came to, whether a step of the form, a run's plan or the output's write: its
// outcome, the errno behind it and a detail.
struct Result {
    Outcome outcome = Outcome::Done;
    int error = 0;  // errno where the system gave a reason, else 0
    // What exactly is wrong, in the command line's words, where the row's reason says it
    // only in general ("not PCM (format tag 0x0003)"); empty otherwise.
    std::string detail;

    bool Ok() const { return outcome == Outcome::Done || outcome == Outcome::Converted; }
};

// The log line of `outcome`, or nullptr when it logs none.
inline const char* LogLine(Outcome outcome) { return RowOf(outcome).logLine; }

// The texts of the two message boxes.
extern const char* const kStartupWarningText;
extern const char* const kStartupWarningCaption;
extern const char* const kReplaceQuestionText;
extern const char* const kReplaceQuestionCaption;
