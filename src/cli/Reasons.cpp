#include "Reasons.h"

#include <cstring>

#include "AudioMagic.h"
#include "conv/Ch34Modes.h"
#include "run/OutputName.h"

namespace {

// `word` as the shell reads it back: as it is when it holds nothing the shell would take
// apart, else in single quotes.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_@%+=:,./-") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// `input` as a decoder's argument: one that starts with '-' would be taken for an option.
std::string FileArgument(const std::string& input) {
    return ShellWord(input.rfind('-', 0) == 0 ? "./" + input : input);
}

// `input` with the extension of its file name (if any) replaced by ".wav": the name the
// decoder's WAV would have, which the default output name is made from.
std::string AsWavName(const std::string& input) {
    const size_t slash = input.rfind('/');
    const size_t dot = input.rfind('.');
    const bool extension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    return (extension ? input.substr(0, dot) : input) + ".wav";
}

// "s32conv-cli OPTIONS -", the command that takes the decoded stream as `options` would
// have taken `wavInput`.
std::string CliReadingStdin(const CliOptions& options, const std::string& wavInput) {
    std::string command = "s32conv-cli";
    if (options.mode == CliOptions::Mode::Inspect) command += " -n";
    if (options.fourChannel) command += " -4";
    if (options.ch34Item >= 0)
        command += std::string(" --ch34 ") +
                   conv::kCh34Modes[conv::Ch34RowOfItem(options.ch34Item)].cliWord;
    if (options.zeroCh12) command += " --zero-ch12";
    if (options.seconds) command += " -t " + ShellWord(*options.seconds);
    if (options.longOutputs != PastRiff::Rf64)
        command += std::string(" --long=") + LongOutputsWord(options.longOutputs);
    if (options.keepTags) command += " --keep-tags";
    if (options.sync) command += " --sync";
    if (options.yes) command += " -y";
    if (options.mode != CliOptions::Mode::Inspect) {
        const std::string name = DefaultOutputName(
            wavInput, options.fourChannel ? OutputHolds::FourChannels : OutputHolds::SameChannels);
        std::string output = options.output.value_or(name);
        if (options.outputDir) output = OutputNameInFolder(*options.outputDir, name);
        command += " -o " + ShellWord(output);
    }
    return command + " -";
}

// The 24-bit PCM WAV stream of any input ffmpeg decodes: 16-bit samples become 24-bit ones
// exactly, and 24 bits hold what a lossy or float decoder gives.
std::string FfmpegPipe(const std::string& input, const CliOptions& options,
                       const std::string& wavInput) {
    return "ffmpeg -i " + FileArgument(input) + " -c:a pcm_s24le -f wav - | " +
           CliReadingStdin(options, wavInput);
}

bool IsFloat(const SampleFormat& format) {
    constexpr uint16_t kFloatTag = 3, kExtensibleTag = 0xFFFE;
    if (format.formatTag == kFloatTag) return true;
    // The extensible tag's sub-format: the format tag in its first two bytes, then the
    // same ten bytes for every such GUID.
    return format.formatTag == kExtensibleTag && format.subFormat &&
           (*format.subFormat)[0] == kFloatTag && (*format.subFormat)[1] == 0;
}

// A content refusal: the input opened, and what it holds is what the tool does not take.
bool RefusedForContent(Outcome outcome) {
    switch (outcome) {
    case Outcome::FmtNotFound:
    case Outcome::NoDataChunk:
    case Outcome::BadChannelCount:
    case Outcome::NotStereo:
    case Outcome::UnsupportedFormat:
    case Outcome::UnsupportedWidth:
    case Outcome::FourChannelNeedsStereo:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::string Reason(const Result& result, const std::string& input, const std::string& output) {
    const OutcomeRow& row = RowOf(result.outcome);
    std::string line = (row.file == Concerns::Input ? input : output) + ": " +
                       (result.detail.empty() ? std::string(row.reason) : result.detail);
    if (result.error != 0) line += std::string(": ") + std::strerror(result.error);
    return line;
}

std::string NextStep(const Result& result, const CliOptions& options, const std::string& input,
                     const SampleFormat& format) {
    if (!RefusedForContent(result.outcome)) return "";
    const std::string wavInput = AsWavName(input);
    const std::string head = input + ": ";
    switch (AudioMagicOfFile(input)) {
    case AudioMagic::Flac:
        return head + "a FLAC file; convert what flac decodes: flac -dc " + FileArgument(input) +
               " | " + CliReadingStdin(options, wavInput);
    case AudioMagic::Ogg:
        return head +
               "an Ogg file; convert what ffmpeg decodes: " + FfmpegPipe(input, options, wavInput);
    case AudioMagic::Mp3:
        return head +
               "an MP3 file; convert what ffmpeg decodes: " + FfmpegPipe(input, options, wavInput);
    case AudioMagic::Aiff:
        return head +
               "an AIFF file; convert what ffmpeg decodes: " + FfmpegPipe(input, options, wavInput);
    case AudioMagic::Unknown:
        break;
    }
    if (IsFloat(format))
        return head + "float samples: this tool takes integer ones; ffmpeg makes 24-bit ones: " +
               FfmpegPipe(input, options, input);
    const bool integerPcm = EncodingProblem(format).empty();
    if (integerPcm && format.nbit == 32 && format.channelCount > 0 &&
        format.nblock / format.channelCount == 4)
        return head + "already 32-bit: nothing to convert";
    return "";
}
