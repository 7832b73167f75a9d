// One INPUT through the window's steps on a form of its own, as if the window had just
// been started: every step is a click on the form's buttons (or the work behind it), with
// the dialogs and questions answered from the options.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "CliOptions.h"
#include "Console.h"
#include "OutputClaims.h"
#include "SessionReport.h"
#include "UpdateState.h"
#include "form/Main1.h"
#include "vcl/scripted/ScriptedWindowSystem.h"

struct InputResult {
    Verdict verdict = Verdict::Failed;
    int stopSignal = 0;  // the signal that stopped the run, 0 for none
    // It failed for want of a file descriptor (EMFILE) before its output was touched, and
    // its input is a file: running it again later reads and writes what this run did not.
    bool outOfDescriptors = false;
    bool upToDate = false;  // --update: its output was up to date, and stays
};

class InputSession {
public:
    // `startupWarning`: pass on the form's start-up warning (once per run, and only to a
    // terminal, is enough).
    // `claimant`: where the run's inputs claim their outputs, and this input's index there.
    InputSession(const CliOptions& options, std::string input, Console& console,
                 bool startupWarning, OutputClaimant claimant = {},
                 UpdateState* update = nullptr);
    ~InputSession();
    InputSession(const InputSession&) = delete;
    InputSession& operator=(const InputSession&) = delete;

    // Takes the steps. The batch settles this input's claim afterwards, whatever the
    // steps came to.
    InputResult Run();

private:
    // The phases of Run, in order. Each that can end the session returns how it ended.
    // Refuses a terminal as the input or the output, or a folder as standard input, and
    // ends a session that a signal stopped before it began.
    std::optional<InputResult> RefuseTerminals();
    // (1) with the input; its outcome.
    Result SelectInput();
    // Sets the controls that (3) reads and judges the run before (2): what refuses it is
    // known then, and refuses first, so that the question about an existing output is
    // asked only for a run that goes on. nullopt when the length limit is not a number
    // (the error box said so).
    std::optional<Result> Preflight();
    // -n: the answer for the conversion the options choose, with (1)'s log only.
    InputResult Inspected(const Result& input, const Result& preflight);
    // -n beside --channels, --rate or --max-rate: the channels and rate of the output.
    void ReportOutputShape();
    // A run that the pre-flight refused: the steps that show the refusal in the log.
    InputResult RefusedBeforeOutput(const Result& preflight);
    // Refuses an output that is another input of the run, or that an earlier input claimed;
    // otherwise claims it for this input.
    std::optional<InputResult> ClaimOutput();
    // Makes the folder under -d that the walk of a folder INPUT puts this output in.
    std::optional<InputResult> MakeSubfolder();
    // (2) with the output the options name, or its stand-in for standard output; where
    // (1) offered no (2), what stands in for it, or the pre-flight's refusal for -4.
    Result ChooseOutput(const Result& preflight);
    // Presses the conversion.
    InputResult Convert();

    // Claims the output for this input; the earlier input that holds it, if any.
    std::optional<size_t> EarlierClaim();
    // The other input of the run that this input's output is, if any.
    std::optional<size_t> OutputIsAnotherInput();
    void SetConversionControls();
    // What the conversion that ran came to: converted, stopped, or failed.
    InputResult Ended(const Result& step);
    // Takes the steps that show a refusal in the log; returns the refusal to report.
    Result ShowConversionRefusal(const Result& preflight);
    // The button of the conversion the options choose.
    vcl::TButton& ConversionButton();
    bool PressConversion();
    InputResult Interrupted();

    InputResult Refuse(const Result& step);
    // What the command line adds to the form, from the options.
    void SetCommandLineAdditions();
    bool InputIsStream() const { return input_ == kStdStream; }
    std::string WantedOutput() const;  // the output name the options ask for
    // The folder of -d, or the one under it that mirrors the input's place in a folder
    // INPUT; "" without -d.
    std::string OutputFolderOfInput() const;
    // The output's name below the folder of -d, as the state of --update knows it.
    std::string OutputInState() const;
    // The answer to the question about an existing output: Yes with -y, and with --update,
    // which replaces an output that is not up to date.
    int ReplaceAnswer() const;

    const CliOptions& options_;
    const std::string input_;
    OutputClaimant claimant_;
    UpdateState* update_;  // with --update: what the folder of -d holds already
    Console& console_;
    SessionReport report_;
    vcl::ScriptedWindowSystem windows_;  // outlives the form, which reports to it
    std::unique_ptr<TForm1> form_;
    std::string defaultOutput_;  // the default name for the input (1) took
};
