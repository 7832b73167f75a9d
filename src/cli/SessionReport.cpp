#include "SessionReport.h"

#include <cstdio>

#include "Reasons.h"
#include "vcl/Windows.h"

namespace {

// After a run that -y let replace an existing file, when it ended before the new one was
// complete.
constexpr const char* kExistingFileKept = "the existing file was kept as it was";

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// The duration of `bytes` of `form`'s input, as its header describes the frames; of a
// resampled run, whose bytes are the resampler's, as it reads them.
double InputSeconds(const TForm1& form, int64_t bytes) {
    const ConversionStats& run = form.lastRun;
    if (run.readFrameBytes > 0) return static_cast<double>(bytes / run.readFrameBytes) / run.freq;
    const int frameBytes = form.nblock;
    return frameBytes > 0 && form.freq > 0 ? static_cast<double>(bytes / frameBytes) / form.freq
                                           : 0;
}

int64_t PlannedFrames(const TForm1& form) {
    const int64_t frameBytes =
        form.lastRun.readFrameBytes > 0 ? form.lastRun.readFrameBytes : form.nblock;
    return frameBytes > 0 ? form.lastRun.plannedBytes / frameBytes : 0;
}

}  // namespace

SessionReport::SessionReport(Console& console, std::string input, bool outputToStdout,
                             bool startupWarning)
    : console_(console),
      input_(std::move(input)),
      outputToStdout_(outputToStdout),
      startupWarning_(startupWarning) {}

void SessionReport::Refusal(const Result& step, const std::string& nextStep) {
    console_.Say(Reason(step, input_, output_));
    if (!nextStep.empty()) console_.Say(nextStep);
}

void SessionReport::RefusalNaming(Outcome outcome, const std::string& otherInput) {
    console_.Say(Reason({outcome}, input_, output_) + ": " + otherInput);
}

void SessionReport::ExistingFileKept() { console_.Say(output_ + ": " + kExistingFileKept); }

void SessionReport::StoppedBeforeConversion() {
    console_.Say(input_ + ": stopped before the conversion began");
}

void SessionReport::Box(const vcl::ScriptedWindowSystem::Box& box) {
    if (box.error)
        console_.Say(box.text);
    else if (box.flags != vcl::MB_YESNO && console_.Notes() &&
             (startupWarning_ || box.text != kStartupWarningText))
        console_.Say(box.caption + ": " + box.text);
}

void SessionReport::Progress(const TForm1& form, int percent) {
    const ConversionStats& run = form.lastRun;
    ProgressFacts facts;
    facts.percent = percent;
    facts.doneSeconds = InputSeconds(form, run.bytesRead);
    // A stream that names no length is planned to the end of what RIFF holds: no total.
    if (run.availableBytes >= 0 || run.claimedBytes >= 0) {
        facts.totalSeconds = InputSeconds(form, run.plannedBytes);
        facts.totalBytes = run.plannedBytes;
    }
    console_.Progress(facts);
}

void SessionReport::Warnings(const TForm1& form) {
    const ConversionStats& run = form.lastRun;
    const std::string converted = Seconds(run.SecondsWritten()) + " seconds converted";
    // Only when the run went to the file's end: a length limit may have stopped it before.
    if (run.claimedBytes > run.availableBytes && run.availableBytes >= 0 &&
        run.plannedBytes >= run.availableBytes)
        console_.Note(input_ + ": warning: the data chunk claims " +
                      Seconds(InputSeconds(form, run.claimedBytes)) + " seconds, the file holds " +
                      Seconds(InputSeconds(form, run.availableBytes)) + " seconds; " + converted);
    if (run.inputEndedEarly && run.claimedBytes >= 0)
        console_.Note(input_ + ": warning: the input ended before its data chunk did; " +
                      converted);
    if (run.restLeftOut)
        console_.Note(input_ +
                      ": warning: the output reached the 4 GiB that a WAV file can hold; " +
                      converted + ", the rest of the stream was left out");
    // A header on a pipe cannot be corrected afterwards; one that says "to the end" needs
    // no correction.
    if (outputToStdout_ && !run.sizesToTheEnd && run.framesWritten != PlannedFrames(form))
        console_.Note("standard output: warning: the header promises " +
                      Seconds(InputSeconds(form, run.plannedBytes)) + " seconds, " + converted +
                      ": the input's true length differs from what its header promised");
    TagWarnings(form);
}

void SessionReport::TagWarnings(const TForm1& form) {
    const CopiedTags& tags = form.lastTags;
    for (const wav::TagChunk& chunk : tags.tooLarge)
        console_.Note(input_ + ": warning: the " + chunk.id + " chunk of " +
                      std::to_string(chunk.payloadBytes) +
                      " bytes is larger than 16 MiB: it is left out");
    for (const wav::TagChunk& chunk : tags.unreadable)
        console_.Note(input_ + ": warning: the " + chunk.id +
                      " chunk could not be read: it is left out");
}

void SessionReport::Resampled(const TForm1& form) {
    const ConversionStats& run = form.lastRun;
    if (run.resampledFrom > 0)
        console_.Note(input_ + ": resampled from " + std::to_string(run.resampledFrom) +
                      " Hz to " + std::to_string(run.freq) + " Hz");
}

void SessionReport::InspectedOutput(int channels, int32_t rate, int32_t inputRate) {
    std::string line = input_ + ": the output: " + std::to_string(channels) +
                       (channels == 1 ? " channel at " : " channels at ") + std::to_string(rate) +
                       " Hz";
    if (rate != inputRate) line += ", resampled from " + std::to_string(inputRate) + " Hz";
    console_.Say(line);
}

void SessionReport::Interrupted(const TForm1& form) {
    const ConversionStats& run = form.lastRun;
    std::string line = output_ + ": interrupted after " + Seconds(run.SecondsWritten()) +
                       " seconds were converted; ";
    if (!outputToStdout_)
        line += run.existingKept ? kExistingFileKept : "the output is a valid WAV file of them";
    else if (run.sizesToTheEnd)
        line += "its header says the samples go on to its end";
    else
        line += "its header promised " + Seconds(InputSeconds(form, run.plannedBytes));
    console_.Say(line);
}
