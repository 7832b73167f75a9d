// What an input's session says on the console besides the form's log: the reason a step
// refused the input, the boxes the form shows, the warnings about a run that converted less
// than its input's header promised, the line of a run that a stop ended, and the progress
// line while a conversion runs. The session decides; this says it.
#pragma once

#include <string>

#include "Console.h"
#include "form/Main1.h"
#include "run/Outcome.h"
#include "vcl/scripted/ScriptedWindowSystem.h"

class SessionReport {
public:
    // `input`: the input as the lines name it. `outputToStdout`: the WAV goes to standard
    // output, whose header cannot be corrected. `startupWarning`: pass on the form's
    // start-up warning (once per run, and only to a terminal, is enough).
    SessionReport(Console& console, std::string input, bool outputToStdout, bool startupWarning);

    // The output as the lines name it, from the output step on.
    void NameOutput(std::string output) { output_ = std::move(output); }

    // "INPUT: reason" or "OUTPUT: reason" of a step that did not succeed, and the line
    // `nextStep` after it unless it is empty.
    void Refusal(const Result& step, const std::string& nextStep);
    // The reason of `outcome`, which concerns another input of the run: "...: OTHER".
    void RefusalNaming(Outcome outcome, const std::string& otherInput);
    // After a run that -y let replace an existing file, when it ended before the new one
    // was complete.
    void ExistingFileKept();
    void StoppedBeforeConversion();
    // A box the form showed: an error box, or a message (the start-up warning as asked).
    // Questions are answered from the options and not shown.
    void Box(const vcl::ScriptedWindowSystem::Box& box);

    // The progress line for the form's bar at `percent`; `form`'s run is up to date after
    // every block, when the bar moves.
    void Progress(const TForm1& form, int percent);
    // After a converted run of `form`: the warnings about what it converted, and about the
    // tag chunks it left out (none with -q).
    void Warnings(const TForm1& form);
    // After a run of `form` that a stop ended: what it converted and what the output holds.
    void Interrupted(const TForm1& form);
    // After a run of `form` that resampled its input: from which rate to which (not when
    // quiet).
    void Resampled(const TForm1& form);
    // -n's answer beside the options that shape the output: its channels and its rate.
    void InspectedOutput(int channels, int32_t rate, int32_t inputRate);

private:
    void TagWarnings(const TForm1& form);

    Console& console_;
    const std::string input_;
    const bool outputToStdout_;
    const bool startupWarning_;
    std::string output_;
};
