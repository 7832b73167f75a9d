#include "Reasons.h"

#include <cstring>

namespace {

enum class Concerns { Input, Output };

struct ReasonRow {
    Concerns file;
    Verdict verdict;
    const char* text;
};

ReasonRow RowOf(Outcome outcome) {
    using C = Concerns;
    using V = Verdict;
    switch (outcome) {
    case Outcome::Done:
    case Outcome::Converted:
        return {C::Input, V::Converted, "done"};
    case Outcome::Cancelled:
        return {C::Input, V::Refused, "no file chosen"};
    case Outcome::InputNotOpened:
    case Outcome::HeaderNotOpened:
        return {C::Input, V::Failed, "cannot be opened"};
    case Outcome::InputNotRegular:
        return {C::Input, V::Refused,
                "not a regular file (a FIFO, socket or device); nothing was read"};
    case Outcome::FmtNotFound:
        return {C::Input, V::Refused, "no fmt chunk found: not a WAV file"};
    case Outcome::NotStereo:
    case Outcome::UnsupportedFormat:
        return {C::Input, V::Refused, "not a stereo file of 16-bit or packed 24-bit samples"};
    case Outcome::UnsupportedWidth:
        return {C::Input, V::Refused, "only 16-bit and packed 24-bit samples can be converted"};
    case Outcome::NoDataChunk:
        return {C::Input, V::Refused, "no data chunk found"};
    case Outcome::BadChannelCount:
        return {C::Input, V::Refused, "the channel count is not valid"};
    case Outcome::FourChannelNeedsStereo:
        return {C::Input, V::Refused, "the four-channel conversion takes stereo input only"};
    case Outcome::ReadFailed:
        return {C::Input, V::Failed, "read error"};
    case Outcome::Interrupted:
        return {C::Output, V::Failed,
                "interrupted; the blocks written so far are a valid WAV file"};
    case Outcome::OutputIsInput:
        return {C::Output, V::Refused, "is the input file; choose another output"};
    case Outcome::DeletionDeclined:
    case Outcome::OutputKept:
        return {C::Output, V::Refused, "exists and was not touched; -y deletes it"};
    case Outcome::DeletionFailed:
        return {C::Output, V::Failed, "cannot delete"};
    case Outcome::NoMemory:
        return {C::Output, V::Failed, "out of memory"};
    case Outcome::OutputTooLarge:
        return {C::Output, V::Refused,
                "would pass the 4 GiB that a WAV file can hold; -t converts the start"};
    case Outcome::OutputNotOpened:
        return {C::Output, V::Failed, "cannot create"};
    case Outcome::OutputNotRegular:
        return {C::Output, V::Refused,
                "is not a regular file (a device, FIFO or folder); left as it is"};
    case Outcome::OutputBusy:
    case Outcome::OutputAppeared:
        return {C::Output, V::Refused,
                "another conversion is writing this file; it was not touched"};
    case Outcome::OutputVanished:
        return {C::Output, V::Failed, "was removed during the conversion"};
    case Outcome::WriteFailed:
        return {C::Output, V::Failed, "write error"};
    case Outcome::SeekFailed:
        return {C::Output, V::Failed, "cannot update the header"};
    case Outcome::CloseFailed:
        return {C::Output, V::Failed, "cannot close"};
    }
    return {C::Input, Verdict::Failed, "failed"};
}

}  // namespace

Verdict VerdictOf(Outcome outcome) { return RowOf(outcome).verdict; }

std::string Reason(const StepResult& result, const std::string& input, const std::string& output) {
    const ReasonRow row = RowOf(result.outcome);
    std::string line = (row.file == Concerns::Input ? input : output) + ": " + row.text;
    if (result.error != 0) line += std::string(": ") + std::strerror(result.error);
    return line;
}
