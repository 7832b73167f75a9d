#include "InputSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>

#include "FolderWalk.h"
#include "MediaDecoder.h"
#include "OutputFolder.h"
#include "Reasons.h"
#include "Signals.h"
#include "run/ConversionKind.h"
#include "run/OutputName.h"
#include "vcl/Windows.h"
#include "wav/StreamSource.h"

namespace {

bool StandardInputIsFolder() {
    struct stat info {};
    return ::fstat(0, &info) == 0 && S_ISDIR(info.st_mode);
}

// A step that found no file descriptor free (EMFILE), before the output was touched: the
// input opened, the output created, or the folder it is flushed through opened.
bool OutOfDescriptors(const Result& step) {
    if (step.error != EMFILE) return false;
    switch (step.outcome) {
    case Outcome::InputNotOpened:
    case Outcome::HeaderNotOpened:
    case Outcome::OutputNotOpened:
        return true;
    default:
        return false;
    }
}

// The conversion ran to its end, or to a stop.
bool ConversionRan(const Result& step) {
    return step.outcome == Outcome::Converted || step.outcome == Outcome::Interrupted;
}

// The name the default output is made from: a WAV input's as it is; another audio file's
// with its extension made ".wav", so that the cut of four bytes takes the whole extension
// ("01 Intro.flac" -> "01 Intro_32bit.wav").
std::string NameForOutput(const std::string& input) {
    const size_t slash = input.rfind('/');
    const size_t dot = input.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return input;
    const std::string fileName = input.substr(slash == std::string::npos ? 0 : slash + 1);
    // A four-byte extension (".wav" among them) is cut whole already.
    if (!HasAudioExtension(fileName) || input.size() - dot == 4) return input;
    return input.substr(0, dot) + ".wav";
}

}  // namespace

InputSession::InputSession(const CliOptions& options, std::string input, Console& console,
                           bool startupWarning, OutputClaimant claimant, UpdateState* update)
    : options_(options),
      input_(std::move(input)),
      claimant_(claimant),
      update_(update),
      console_(console),
      report_(console, InputIsStream() ? "standard input" : input_, options.OutputToStdout(),
              startupWarning) {
    // The form is created on, and keeps, this session's window system; sessions on other
    // threads have theirs.
    vcl::Application->SetWindowSystem(&windows_);
    windows_.AnswerQuestionsWith(ReplaceAnswer());
    windows_.OnBox = [this](const vcl::ScriptedWindowSystem::Box& box) { report_.Box(box); };
    windows_.OnLogLine = [this](const std::string& line) { console_.Log(line); };
    windows_.OnProgress = [this](int percent) { report_.Progress(*form_, percent); };
    TForm1* form = nullptr;
    vcl::Application->CreateForm(form);
    form_.reset(form);
    windows_.Attach(*form_);
    SetCommandLineAdditions();
}

void InputSession::SetCommandLineAdditions() {
    CommandLineAdditions& additions = form_->commandLine;
    additions.stopRequest = cli_signals::StopRequest();
    // No input of a batch reads ahead on a second thread: jobs at once use the other CPUs
    // already, and one after another the thread costs more CPU than the wall time it saves.
    additions.readAhead = options_.inputs.size() <= 1;
    // A decoded input's thread decodes while the other converts and writes: with one job at
    // a time that halves the wall time of a library, and no other job needs the CPU.
    additions.readAheadDecoded = options_.inputs.size() <= 1 || options_.jobs == 1;
    additions.longOutputs = options_.longOutputs;
    additions.keepTags = options_.keepTags;
    additions.outputShape = options_.Shape();
    // -y never deletes an existing output at (2): it is replaced as the new one takes its
    // name, and stays as it is when the run fails before.
    additions.replaceWhenNamed = true;
    additions.syncOutputs = options_.sync;
    // A pipe that holds a few blocks wakes its writer and its reader less often: the run
    // through one goes about twice as fast as with the 64 KiB a pipe starts with. Nothing
    // else changes when it is no pipe, or the system keeps it smaller.
    constexpr int kPipeBytes = 1 << 20;
    if (InputIsStream()) {
        additions.inputStream = std::make_shared<wav::StreamSource>(0);
        (void)::fcntl(0, F_SETPIPE_SZ, kPipeBytes);
    } else {
        // A file of another format (or a WAV file of samples the reader does not take) is
        // converted as the WAV file of its decoded samples.
        additions.decoder = std::make_shared<MediaDecoder>();
    }
    if (options_.OutputToStdout()) {
        additions.outputStreamFd = 1;
        (void)::fcntl(1, F_SETPIPE_SZ, kPipeBytes);
    }
}

InputSession::~InputSession() {
    form_.reset();
    // The thread's window system was this session's: the next session sets its own.
    vcl::Application->SetWindowSystem(nullptr);
}

InputResult InputSession::Run() {
    if (const std::optional<InputResult> refused = RefuseTerminals()) return *refused;
    const Result input = SelectInput();
    // The same-channel conversion judges any input that opened itself; -4 needs what (3)
    // needs, which the pre-flight's refusals name.
    if (RowOf(input.outcome).stopsBeforeOutput) return Refuse(input);
    const std::optional<Result> preflight = Preflight();
    if (!preflight) return {Verdict::Refused};  // the error box said why
    if (options_.mode == CliOptions::Mode::Inspect) return Inspected(input, *preflight);
    if (!preflight->Ok()) return RefusedBeforeOutput(*preflight);
    if (const std::optional<InputResult> failed = MakeSubfolder()) return *failed;
    if (const std::optional<InputResult> refused = ClaimOutput()) return *refused;
    const std::string key = update_ ? ConversionKey(options_) : std::string();
    if (update_ && update_->UpToDate(OutputInState(), input_, key))
        return {Verdict::Converted, 0, false, true};
    if (const Result output = ChooseOutput(*preflight); !output.Ok()) return Refuse(output);
    InputResult result = Convert();
    // Only a complete output gets its line in the state: one that failed or was stopped is
    // converted again by the next --update.
    if (update_ && result.verdict == Verdict::Converted && result.stopSignal == 0) {
        if (const std::string problem = update_->Converted(OutputInState(), input_, key);
            !problem.empty()) {
            console_.Say(problem);
            result.verdict = Verdict::Failed;
        }
    }
    return result;
}

int InputSession::ReplaceAnswer() const {
    return options_.yes || options_.update ? vcl::IDYES : vcl::IDNO;
}

std::string InputSession::OutputInState() const {
    const std::string wanted = WantedOutput();
    const std::string fileName = wanted.substr(wanted.rfind('/') + 1);
    const std::string& sub = options_.walked ? options_.subfolders[claimant_.index] : std::string();
    return sub.empty() ? fileName : sub + "/" + fileName;
}

std::optional<InputResult> InputSession::RefuseTerminals() {
    if (const int signal = cli_signals::Received()) return InputResult{Verdict::Failed, signal};
    if (options_.OutputToStdout() && ::isatty(1)) {
        report_.NameOutput("standard output");  // binary on a screen helps no one: nothing is read
        return Refuse({Outcome::OutputIsTerminal});
    }
    // A person would have to type the WAV bytes: nothing is read, nothing is written.
    if (InputIsStream() && ::isatty(0)) return Refuse({Outcome::InputIsTerminal});
    // A folder redirected to standard input: its reads fail (EISDIR), which the header
    // reader would take for an empty stream.
    if (InputIsStream() && StandardInputIsFolder()) return Refuse({Outcome::InputIsFolder});
    return std::nullopt;
}

Result InputSession::SelectInput() {
    // -o FILE names exactly FILE: the save dialog adds no extension.
    form_->SaveDialog1->DefaultExt.clear();
    windows_.QueueDialog(input_);
    windows_.Click(*form_->Button1);
    return form_->lastStep;
}

std::optional<Result> InputSession::Preflight() {
    // The window has one default name for both conversions; this one says which it holds.
    defaultOutput_ = DefaultOutputName(
        NameForOutput(form_->OpenDialog1->FileName()),
        options_.fourChannel ? OutputHolds::FourChannels : OutputHolds::SameChannels);
    SetConversionControls();
    try {
        return form_->Preflight(options_.fourChannel, WantedOutput());
    } catch (const std::exception& error) {
        vcl::Application->ShowException(error);  // the length limit is not a number
        return std::nullopt;
    }
}

InputResult InputSession::Inspected(const Result& input, const Result& preflight) {
    if (preflight.Ok()) {
        if (options_.Shape() != OutputShape{}) ReportOutputShape();
        return {Verdict::Converted};
    }
    report_.NameOutput(WantedOutput());  // a refusal that concerns the output names it
    // A file the header reader found no fmt chunk in is refused for that, as its conversion
    // would be.
    return Refuse(input.outcome == Outcome::FmtNotFound ? input : preflight);
}

InputResult InputSession::RefusedBeforeOutput(const Result& preflight) {
    // No descriptor free is a reason of the moment: pressed to show it, the conversion
    // could run, past the output's checks.
    if (OutOfDescriptors(preflight)) return Refuse(preflight);
    const Result shown = ShowConversionRefusal(preflight);
    return ConversionRan(shown) ? Ended(shown) : Refuse(shown);
}

std::optional<InputResult> InputSession::MakeSubfolder() {
    const std::string folder = OutputFolderOfInput();
    if (folder.empty() || folder == *options_.outputDir) return std::nullopt;
    const std::optional<FolderProblem> problem = MakeOutputFolder(folder);
    if (!problem) return std::nullopt;
    console_.Say(input_ + ": " + problem->message);
    return InputResult{Verdict::Failed};
}

std::string InputSession::OutputFolderOfInput() const {
    if (!options_.outputDir) return "";
    const std::string& sub = options_.walked ? options_.subfolders[claimant_.index] : std::string();
    return FolderUnder(*options_.outputDir, sub);
}

std::optional<InputResult> InputSession::ClaimOutput() {
    if (const std::optional<size_t> other = OutputIsAnotherInput()) {
        report_.RefusalNaming(Outcome::OutputIsAnotherInput, options_.inputs[*other]);
        return InputResult{RowOf(Outcome::OutputIsAnotherInput).verdict};
    }
    if (const std::optional<size_t> earlier = EarlierClaim()) {
        report_.RefusalNaming(Outcome::OutputClaimed, options_.inputs[*earlier]);
        return InputResult{RowOf(Outcome::OutputClaimed).verdict};
    }
    return std::nullopt;
}

std::optional<size_t> InputSession::EarlierClaim() {
    if (!claimant_.claims || options_.OutputToStdout()) return std::nullopt;
    const std::string wanted = WantedOutput();
    report_.NameOutput(wanted);
    // A folder that cannot be looked at takes no file: the output step says why.
    const std::optional<NamePlace> place = PlaceOfName(wanted);
    if (!place) return std::nullopt;
    return claimant_.claims->Claim(claimant_.index, *place);
}

std::optional<size_t> InputSession::OutputIsAnotherInput() {
    if (!claimant_.claims || options_.OutputToStdout()) return std::nullopt;
    const std::string wanted = WantedOutput();
    report_.NameOutput(wanted);
    const std::optional<FileId> file = IdOfName(wanted);
    return claimant_.claims->InputAt(claimant_.index, file,
                                     file ? std::nullopt : PlaceOfName(wanted));
}

void InputSession::SetConversionControls() {
    if (options_.seconds) {
        form_->CheckBox1->SetChecked(true);
        form_->Edit1->SetText(*options_.seconds);
    }
    if (options_.fourChannel) {
        form_->CheckBox3->SetChecked(options_.zeroCh12);
        form_->ComboBox1->SetItemIndex(options_.ch34Item);
        if (options_.ch34Item >= 0)
            form_->ComboBox1->SetText(form_->ComboBox1->Items[options_.ch34Item]);
    }
}

std::string InputSession::WantedOutput() const {
    if (options_.outputDir) return OutputNameInFolder(OutputFolderOfInput(), defaultOutput_);
    return options_.output.value_or(defaultOutput_);
}

Result InputSession::ChooseOutput(const Result& preflight) {
    if (options_.OutputToStdout()) {
        report_.NameOutput("standard output");  // in place of (2)
        return {Outcome::Done};
    }
    const std::string wanted = WantedOutput();
    report_.NameOutput(wanted);
    if (form_->Button2->Enabled()) {
        windows_.QueueDialog(wanted);
        windows_.Click(*form_->Button2);
    } else if (options_.fourChannel) {
        // (3) is reached through (2) only, which (1) offers for every input that -4 takes:
        // the pre-flight's refusal is the answer.
        return preflight;
    } else if (wanted == defaultOutput_) {
        // (3b) writes under the name (1) proposed, without (2): the command line's default
        // stands in for the window's.
        form_->SaveDialog1->SetFileName(wanted);
        return {Outcome::Done};
    } else {
        // The window offers (2) for stereo input only, but (3b) converts any channel count:
        // the output the user named takes the work of (2) all the same.
        windows_.QueueDialog(wanted);
        form_->SelectOutput();
    }
    return form_->lastStep;
}

Result InputSession::ShowConversionRefusal(const Result& preflight) {
    // The log the window shows for this input: the output step, then the conversion's own
    // refusal, which comes before it touches any output. The question about an existing
    // file is answered No, since nothing is deleted for a run that cannot go on.
    windows_.AnswerQuestionsWith(vcl::IDNO);
    const Result output = ChooseOutput(preflight);
    if (preflight.outcome == Outcome::OutputIsInput || output.outcome == Outcome::OutputIsInput)
        return preflight;  // (2) said it, if it could
    if (!ConversionButton().Enabled()) return preflight;
    // Should the reason have been one of the moment (the input changed meanwhile) and not
    // come again, the conversion writes the output the options name, and asks about a file
    // there as they answer: never the name that (2) fell back to after its No.
    if (!options_.OutputToStdout()) form_->SaveDialog1->SetFileName(WantedOutput());
    windows_.AnswerQuestionsWith(ReplaceAnswer());
    if (!PressConversion()) return preflight;
    // The conversion names the reason as it found it (a file without a fmt chunk, say).
    const Result refused = form_->lastStep;
    // Then the conversion ran, and the input counts as it ended.
    if (ConversionRan(refused)) return refused;
    return refused.Ok() ? preflight : refused;
}

bool InputSession::PressConversion() {
    vcl::TButton& convert = ConversionButton();
    if (convert.Enabled() || !options_.OutputToStdout()) return windows_.Click(convert);
    // Standard output stands in for (2), which would have enabled (3).
    try {
        convert.OnClick(&convert);
        return true;
    } catch (const std::exception& error) {
        vcl::Application->ShowException(error);
        return false;
    }
}

vcl::TButton& InputSession::ConversionButton() {
    return options_.fourChannel ? *form_->Button4 : *form_->Button5;  // (3) or (3b)
}

InputResult InputSession::Convert() {
    if (const int signal = cli_signals::Received()) {
        report_.StoppedBeforeConversion();
        return {Verdict::Failed, signal};
    }
    console_.StartProgress(claimant_.index + 1, options_.inputs.size());
    if (!PressConversion()) return {Verdict::Failed};  // the error box said why
    return Ended(form_->lastStep);
}

void InputSession::ReportOutputShape() {
    // The plan's own rules, for the frame and rate (1) read.
    const ConversionKind kind =
        options_.fourChannel ? ConversionKind::FourChannels({}) : ConversionKind::SameChannels();
    const int channels =
        kind.ForInput(FrameOf(form_->Format())).WithOutChannels(options_.channels).OutChannels();
    report_.InspectedOutput(channels, OutputRate(options_.Shape(), form_->freq), form_->freq);
}

InputResult InputSession::Ended(const Result& step) {
    if (ConversionRan(step)) report_.Resampled(*form_);
    if (step.outcome == Outcome::Interrupted) return Interrupted();
    if (step.outcome != Outcome::Converted) {
        const InputResult failed = Refuse(step);
        if (form_->lastRun.existingKept) report_.ExistingFileKept();
        return failed;
    }
    report_.Warnings(*form_);
    // A stop that came during the last block, or while a pipe's writer was being stopped
    // too: the run ended anyway, but it was asked to stop.
    if (cli_signals::Received() != 0) return Interrupted();
    return {Verdict::Converted};
}

InputResult InputSession::Interrupted() {
    report_.Interrupted(*form_);
    const int signal = cli_signals::Received();
    return {Verdict::Failed, signal != 0 ? signal : SIGINT};
}

InputResult InputSession::Refuse(const Result& step) {
    // A file can be looked at again for what it is; what a stream held is gone.
    if (InputIsStream()) {
        report_.Refusal(step, std::string());
    } else {
        // The hint's output is this input's: under -d, in the folder that mirrors its place.
        CliOptions hinted = options_;
        if (options_.outputDir) hinted.outputDir = OutputFolderOfInput();
        report_.Refusal(step, NextStep(step, hinted, input_));
    }
    // What a stream held is gone: it cannot be run again.
    return {RowOf(step.outcome).verdict, 0, !InputIsStream() && OutOfDescriptors(step)};
}
