#include "Reasons.h"

#include <algorithm>
#include <cstring>

#include "AudioMagic.h"
#include "OptionTable.h"
#include "ShellWord.h"
#include "run/OutputName.h"

namespace {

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

// The 24-bit PCM WAV stream of any input ffmpeg decodes: 16-bit samples become 24-bit ones
// exactly, and 24 bits hold what a lossy or float decoder gives.
std::string FfmpegPipe(const std::string& input, const CliOptions& options,
                       const std::string& wavInput) {
    return "ffmpeg -i " + FileArgument(input) + " -c:a pcm_s24le -f wav - | " +
           CommandReadingStdin(options, wavInput);
}

}  // namespace

std::string CommandReadingStdin(const CliOptions& options, const std::string& wavInput) {
    std::vector<const OptionRow*> repeated;
    for (const OptionRow& row : OptionTable())
        if (row.hintPlace > 0) repeated.push_back(&row);
    std::sort(repeated.begin(), repeated.end(),
              [](const OptionRow* a, const OptionRow* b) { return a->hintPlace < b->hintPlace; });
    std::string command = "s32conv-cli";
    for (const OptionRow* row : repeated)
        if (const std::optional<std::string> value = row->written(options))
            command.append(" ").append(Spelled(*row)).append(*value);
    // The output the options would have given the file: its name, in the folder of -d.
    if (options.mode != CliOptions::Mode::Inspect) {
        const std::string name = DefaultOutputName(
            wavInput, options.fourChannel ? OutputHolds::FourChannels : OutputHolds::SameChannels);
        std::string output = options.output.value_or(name);
        if (options.outputDir) output = OutputNameInFolder(*options.outputDir, name);
        command += " -o " + ShellWord(output);
    }
    return command + " -";
}

std::string Reason(const Result& result, const std::string& input, const std::string& output) {
    const OutcomeRow& row = RowOf(result.outcome);
    std::string line = (row.file == Concerns::Input ? input : output) + ": " +
                       (result.detail.empty() ? std::string(row.reason) : result.detail);
    if (result.error != 0) line += std::string(": ") + std::strerror(result.error);
    return line;
}

std::string NextStep(const Result& result, const CliOptions& options, const std::string& input) {
    // What the decoder takes converts; ffmpeg decodes more than it does.
    if (result.outcome != Outcome::DecoderRefused) return "";
    const bool wav = AudioMagicOfFile(input) == AudioMagic::Unknown;
    return input + ": if ffmpeg decodes it, convert what it decodes: " +
           FfmpegPipe(input, options, wav ? input : AsWavName(input));
}
