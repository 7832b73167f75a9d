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
#include "form/Main1.h"
#include "vcl/scripted/ScriptedWindowSystem.h"

struct InputResult {
    Verdict verdict = Verdict::Failed;
    int stopSignal = 0;  // the signal that stopped the run, 0 for none
    // It failed for want of a file descriptor (EMFILE) before its output was touched, and
    // its input is a file: running it again later reads and writes what this run did not.
    bool outOfDescriptors = false;
};

class InputSession {
public:
    // `startupWarning`: pass on the form's start-up warning (once per run, and only to a
    // terminal, is enough).
    // `claimant`: where the run's inputs claim their outputs, and this input's index there.
    InputSession(const CliOptions& options, std::string input, Console& console,
                 bool startupWarning, OutputClaimant claimant = {});
    ~InputSession();
    InputSession(const InputSession&) = delete;
    InputSession& operator=(const InputSession&) = delete;

    // Takes the steps. The batch settles this input's claim afterwards, whatever the
    // steps came to.
    InputResult Run();

private:
    // Claims the output for this input; the earlier input that holds it, if any.
    std::optional<size_t> ClaimOutput();
    // The other input of the run that this input's output is, if any.
    std::optional<size_t> OutputIsAnotherInput();
    void SetConversionControls();
    // (2) with the output the options name, or its stand-in for standard output.
    Result ChooseOutput();
    InputResult Convert();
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

    const CliOptions& options_;
    const std::string input_;
    OutputClaimant claimant_;
    Console& console_;
    SessionReport report_;
    vcl::ScriptedWindowSystem windows_;  // outlives the form, which reports to it
    std::unique_ptr<TForm1> form_;
    std::string defaultOutput_;  // the default name for the input (1) took
};
