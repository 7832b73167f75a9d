#include "Reasons.h"

#include <cstring>

namespace {

enum class Concerns { Input, Output };

struct ReasonRow {
    Concerns file;
    const char* text;
};

ReasonRow RowOf(Outcome outcome) {
    using C = Concerns;
    switch (outcome) {
    case Outcome::Done:
    case Outcome::Converted:
        return {C::Input, "done"};
    case Outcome::Cancelled:
        return {C::Input, "no file chosen"};
    case Outcome::InputNotOpened:
    case Outcome::HeaderNotOpened:
        return {C::Input, "cannot be opened"};
    case Outcome::InputNotRegular:
        return {C::Input, "not a regular file (a FIFO, socket or device); nothing was read"};
    case Outcome::FmtNotFound:
        return {C::Input, "no fmt chunk found: not a WAV file"};
    case Outcome::NotStereo:
    case Outcome::UnsupportedFormat:
        return {C::Input, "not a stereo file of 16-bit or packed 24-bit samples"};
    case Outcome::UnsupportedWidth:
        return {C::Input, "only 16-bit and packed 24-bit samples can be converted"};
    case Outcome::NoDataChunk:
        return {C::Input, "no data chunk found"};
    case Outcome::BadChannelCount:
        return {C::Input, "the channel count is not valid"};
    case Outcome::FourChannelNeedsStereo:
        return {C::Input, "the four-channel conversion takes stereo input only"};
    case Outcome::ReadFailed:
        return {C::Input, "read error"};
    case Outcome::Interrupted:
        return {C::Output, "interrupted; the blocks written so far are a valid WAV file"};
    case Outcome::OutputIsInput:
        return {C::Output, "is the input file; choose another output"};
    case Outcome::DeletionDeclined:
    case Outcome::OutputKept:
        return {C::Output, "exists and was not touched; -y deletes it"};
    case Outcome::DeletionFailed:
        return {C::Output, "cannot delete"};
    case Outcome::NoMemory:
        return {C::Output, "out of memory"};
    case Outcome::OutputTooLarge:
        return {C::Output, "would pass the 4 GiB that a WAV file can hold; -t converts the start"};
    case Outcome::OutputNotOpened:
        return {C::Output, "cannot create"};
    case Outcome::OutputNotRegular:
        return {C::Output, "is not a regular file (a device, FIFO or folder); left as it is"};
    case Outcome::OutputBusy:
    case Outcome::OutputAppeared:
        return {C::Output, "another conversion is writing this file; it was not touched"};
    case Outcome::OutputVanished:
        return {C::Output, "was removed during the conversion"};
    case Outcome::WriteFailed:
        return {C::Output, "write error"};
    case Outcome::SeekFailed:
        return {C::Output, "cannot update the header"};
    case Outcome::CloseFailed:
        return {C::Output, "cannot close"};
    }
    return {C::Input, "failed"};
}

}  // namespace

std::string Reason(const StepResult& result, const std::string& input, const std::string& output) {
    const ReasonRow row = RowOf(result.outcome);
    std::string line = (row.file == Concerns::Input ? input : output) + ": " + row.text;
    if (result.error != 0) line += std::string(": ") + std::strerror(result.error);
    return line;
}
