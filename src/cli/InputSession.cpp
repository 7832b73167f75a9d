#include "InputSession.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "Signals.h"
#include "run/OutputName.h"
#include "vcl/Windows.h"
#include "wav/StreamSource.h"

namespace {

// After a run that -y let replace an existing file, when it ended before the new one was
// complete.
constexpr const char* kExistingFileKept = "the existing file was kept as it was";

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

}  // namespace

InputSession::InputSession(const CliOptions& options, std::string input, Console& console,
                           bool startupWarning, OutputClaimant claimant)
    : options_(options),
      input_(std::move(input)),
      console_(console),
      startupWarning_(startupWarning),
      claimant_(claimant) {
    // The form is created on, and keeps, this session's window system; sessions on other
    // threads have theirs.
    vcl::Application->SetWindowSystem(&windows_);
    windows_.AnswerQuestionsWith(options.yes ? vcl::IDYES : vcl::IDNO);
    windows_.OnBox = [this](const vcl::ScriptedWindowSystem::Box& box) { Report(box); };
    windows_.OnLogLine = [this](const std::string& line) { console_.Log(line); };
    windows_.OnProgress = [this](int percent) { ShowProgress(percent); };
    TForm1* form = nullptr;
    vcl::Application->CreateForm(form);
    form_.reset(form);
    windows_.Attach(*form_);
    form_->stopRequest = cli_signals::StopRequest();
    // No input of a batch reads ahead on a second thread: jobs at once use the other CPUs
    // already, and one after another the thread costs more CPU than the wall time it saves.
    form_->readAhead = options.inputs.size() <= 1;
    form_->longOutputs = options.longOutputs;
    form_->keepTags = options.keepTags;
    form_->syncOutputs = options.sync;
    // A pipe that holds a few blocks wakes its writer and its reader less often: the run
    // through one goes about twice as fast as with the 64 KiB a pipe starts with. Nothing
    // else changes when it is no pipe, or the system keeps it smaller.
    constexpr int kPipeBytes = 1 << 20;
    if (InputIsStream()) {
        auto stream = std::make_shared<wav::StreamSource>(0);
        // A stop ends a read that waits for a writer who has stalled.
        stream->SetStopRequest(form_->stopRequest);
        form_->inputStream = std::move(stream);
        (void)::fcntl(0, F_SETPIPE_SZ, kPipeBytes);
    }
    if (options.OutputToStdout()) {
        form_->outputStreamFd = 1;
        (void)::fcntl(1, F_SETPIPE_SZ, kPipeBytes);
    }
}

InputSession::~InputSession() {
    form_.reset();
    // The thread's window system was this session's: the next session sets its own.
    vcl::Application->SetWindowSystem(nullptr);
}

std::string InputSession::InputName() const { return InputIsStream() ? "standard input" : input_; }

InputResult InputSession::Run() {
    const InputResult result = TakeSteps();
    // Later inputs wait for this one's claim: whatever it came to, it claims nothing more.
    if (claimant_.claims) claimant_.claims->Settle(claimant_.index);
    return result;
}

InputResult InputSession::TakeSteps() {
    if (const int signal = cli_signals::Received()) return {Verdict::Failed, signal};
    if (options_.OutputToStdout() && ::isatty(1)) {
        output_ = "standard output";  // binary on a screen helps no one: nothing is read
        return Refuse({Outcome::OutputIsTerminal});
    }
    // A person would have to type the WAV bytes: nothing is read, nothing is written.
    if (InputIsStream() && ::isatty(0)) return Refuse({Outcome::InputIsTerminal});
    // -y never deletes an existing output at (2): it is replaced as the new one takes its
    // name, and stays as it is when the run fails before.
    form_->replaceWhenNamed = true;
    // -o FILE names exactly FILE: the save dialog adds no extension.
    form_->SaveDialog1->DefaultExt.clear();
    // (1)
    windows_.QueueDialog(input_);
    windows_.Click(*form_->Button1);
    const Result input = form_->lastStep;
    // The same-channel conversion judges any input that opened itself; -4 needs what (3)
    // needs, which the refusals below name.
    if (RowOf(input.outcome).stopsBeforeOutput) return Refuse(input);

    // The window has one default name for both conversions; this one says which it holds.
    defaultOutput_ = DefaultOutputName(
        form_->OpenDialog1->FileName(),
        options_.fourChannel ? OutputHolds::FourChannels : OutputHolds::SameChannels);
    SetConversionControls();
    // What refuses the run is known before (2): it refuses first, so that the question
    // about an existing output is asked only for a run that goes on.
    Result preflight;
    try {
        preflight = form_->Preflight(options_.fourChannel, WantedOutput());
    } catch (const std::exception& error) {
        vcl::Application->ShowException(error);  // the length limit is not a number
        return {Verdict::Refused};
    }
    // -n answers for the conversion the options choose, with (1)'s log only. A file the
    // header reader found no fmt chunk in is refused for that, as its conversion would be.
    if (options_.mode == CliOptions::Mode::Inspect) {
        if (preflight.Ok()) return {Verdict::Converted};
        output_ = WantedOutput();  // a refusal that concerns the output names it
        return Refuse(input.outcome == Outcome::FmtNotFound ? input : preflight);
    }
    if (!preflight.Ok()) {
        const Result shown = ShowConversionRefusal(preflight);
        return shown.outcome == Outcome::Converted ? InputResult{Verdict::Converted}
                                                   : Refuse(shown);
    }

    if (const std::optional<size_t> other = OutputIsAnotherInput()) {
        console_.Say(Reason({Outcome::OutputIsAnotherInput}, InputName(), output_) + ": " +
                     options_.inputs[*other]);
        return {RowOf(Outcome::OutputIsAnotherInput).verdict};
    }
    if (const std::optional<size_t> earlier = ClaimOutput()) {
        console_.Say(Reason({Outcome::OutputClaimed}, InputName(), output_) + ": " +
                     options_.inputs[*earlier]);
        return {RowOf(Outcome::OutputClaimed).verdict};
    }
    const Result output = ChooseOutput();
    if (!output.Ok()) return Refuse(output);
    if (options_.fourChannel && !options_.OutputToStdout() && !form_->Button4->Enabled())
        return Refuse({Outcome::FourChannelNeedsStereo});
    return Convert();
}

std::optional<size_t> InputSession::ClaimOutput() {
    if (!claimant_.claims || options_.OutputToStdout()) return std::nullopt;
    output_ = WantedOutput();
    // A folder that cannot be looked at takes no file: the output step says why.
    const std::optional<NamePlace> place = PlaceOfName(output_);
    if (!place) return std::nullopt;
    return claimant_.claims->Claim(claimant_.index, *place);
}

std::optional<size_t> InputSession::OutputIsAnotherInput() {
    if (!claimant_.claims || options_.OutputToStdout()) return std::nullopt;
    output_ = WantedOutput();
    const std::optional<FileId> file = IdOfName(output_);
    return claimant_.claims->InputAt(claimant_.index, file,
                                     file ? std::nullopt : PlaceOfName(output_));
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

std::string InputSession::DefaultOutput() const { return defaultOutput_; }

std::string InputSession::WantedOutput() const {
    if (options_.outputDir) return OutputNameInFolder(*options_.outputDir, defaultOutput_);
    return options_.output.value_or(defaultOutput_);
}

Result InputSession::ChooseOutput() {
    if (options_.OutputToStdout()) {
        output_ = "standard output";  // in place of (2)
        return {Outcome::Done};
    }
    const std::string wanted = WantedOutput();
    output_ = wanted;
    if (form_->Button2->Enabled()) {
        windows_.QueueDialog(wanted);
        windows_.Click(*form_->Button2);
    } else if (options_.fourChannel) {
        return {Outcome::FourChannelNeedsStereo};
    } else if (wanted == DefaultOutput()) {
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
    const Result output = ChooseOutput();
    if (preflight.outcome == Outcome::OutputIsInput || output.outcome == Outcome::OutputIsInput)
        return preflight;  // (2) said it, if it could
    const vcl::TButton& convert = options_.fourChannel ? *form_->Button4 : *form_->Button5;
    if (!convert.Enabled() || !PressConversion()) return preflight;
    // The conversion names the reason as it found it (a file without a fmt chunk, say).
    const Result refused = form_->lastStep;
    return refused.Ok() ? preflight : refused;
}

bool InputSession::PressConversion() {
    vcl::TButton& convert = options_.fourChannel ? *form_->Button4 : *form_->Button5;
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

InputResult InputSession::Convert() {
    if (const int signal = cli_signals::Received()) {
        console_.Say(InputName() + ": stopped before the conversion began");
        return {Verdict::Failed, signal};
    }
    console_.StartProgress(claimant_.index + 1, options_.inputs.size());
    if (!PressConversion()) return {Verdict::Failed};  // the error box said why
    const Result step = form_->lastStep;
    if (step.outcome == Outcome::Interrupted) return Interrupted();
    if (step.outcome != Outcome::Converted) {
        const InputResult failed = Refuse(step);
        if (form_->lastRun.existingKept) console_.Say(output_ + ": " + kExistingFileKept);
        return failed;
    }
    Warn();
    // A stop that came during the last block, or while a pipe's writer was being stopped
    // too: the run ended anyway, but it was asked to stop.
    if (cli_signals::Received() != 0) return Interrupted();
    return {Verdict::Converted};
}

void InputSession::Warn() {
    const ConversionStats& run = form_->lastRun;
    const std::string converted = Seconds(run.SecondsWritten()) + " seconds converted";
    // Only when the run went to the file's end: a length limit may have stopped it before.
    if (run.claimedBytes > run.availableBytes && run.availableBytes >= 0 &&
        run.plannedBytes >= run.availableBytes)
        console_.Say(InputName() + ": warning: the data chunk claims " +
                     Seconds(InputSeconds(run.claimedBytes)) + " seconds, the file holds " +
                     Seconds(InputSeconds(run.availableBytes)) + " seconds; " + converted);
    if (run.inputEndedEarly && run.claimedBytes >= 0)
        console_.Say(InputName() + ": warning: the input ended before its data chunk did; " +
                     converted);
    // A header on a pipe cannot be corrected afterwards; one that says "to the end" needs
    // no correction.
    if (options_.OutputToStdout() && !run.sizesToTheEnd && run.framesWritten != PlannedFrames())
        console_.Say("standard output: warning: the header promises " +
                     Seconds(InputSeconds(run.plannedBytes)) + " seconds, " + converted +
                     ": the input's true length differs from what its header promised");
    WarnOfTags();
}

void InputSession::WarnOfTags() {
    const CopiedTags& tags = form_->lastTags;
    for (const wav::TagChunk& chunk : tags.tooLarge)
        console_.Say(InputName() + ": warning: the " + chunk.id + " chunk of " +
                     std::to_string(chunk.payloadBytes) +
                     " bytes is larger than 16 MiB: it is left out");
    for (const wav::TagChunk& chunk : tags.unreadable)
        console_.Say(InputName() + ": warning: the " + chunk.id +
                     " chunk could not be read: it is left out");
    if (form_->lastTagsLeftOut)
        console_.Say(output_ + ": warning: the tags are left out: " +
                     (form_->lastRun.sizesToTheEnd || !options_.OutputToStdout()
                          ? "its header cannot count them after the samples"
                          : "the samples did not come to what its header promised"));
}

void InputSession::ShowProgress(int percent) {
    // The run's statistics are up to date after every block, when the bar moves.
    const ConversionStats& run = form_->lastRun;
    ProgressFacts facts;
    facts.percent = percent;
    facts.doneSeconds = InputSeconds(run.bytesRead);
    // A stream that names no length is planned to the end of what RIFF holds: no total.
    if (run.availableBytes >= 0 || run.claimedBytes >= 0)
        facts.totalSeconds = InputSeconds(run.plannedBytes);
    console_.Progress(facts);
}

double InputSession::InputSeconds(int64_t bytes) const {
    const int frameBytes = form_->nblock;
    return frameBytes > 0 && form_->freq > 0 ? static_cast<double>(bytes / frameBytes) / form_->freq
                                             : 0;
}

int64_t InputSession::PlannedFrames() const {
    return form_->nblock > 0 ? form_->lastRun.plannedBytes / form_->nblock : 0;
}

InputResult InputSession::Interrupted() {
    const ConversionStats& run = form_->lastRun;
    const int signal = cli_signals::Received();
    std::string line = output_ + ": interrupted after " + Seconds(run.SecondsWritten()) +
                       " seconds were converted; ";
    if (!options_.OutputToStdout())
        line += run.existingKept ? kExistingFileKept : "the output is a valid WAV file of them";
    else if (run.sizesToTheEnd)
        line += "its header says the samples go on to its end";
    else
        line += "its header promised " + Seconds(InputSeconds(run.plannedBytes));
    console_.Say(line);
    return {Verdict::Failed, signal != 0 ? signal : SIGINT};
}

InputResult InputSession::Refuse(const Result& step) {
    console_.Say(Reason(step, InputName(), output_));
    // A file can be looked at again for what it is; what a stream held is gone.
    if (!InputIsStream()) {
        const std::string next = NextStep(step, options_, input_, form_->Format());
        if (!next.empty()) console_.Say(next);
    }
    return {RowOf(step.outcome).verdict};
}

void InputSession::Report(const vcl::ScriptedWindowSystem::Box& box) {
    if (box.error)
        console_.Say(box.text);
    else if (box.flags != vcl::MB_YESNO && !console_.Quiet() &&
             (startupWarning_ || box.text != kStartupWarningText))
        console_.Say(box.caption + ": " + box.text);
}
