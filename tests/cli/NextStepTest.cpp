// A refused input that is another format's file, or holds samples the tool does not take,
// gets a line after its reason that says what to do next; the pipe that line names,
// run by a shell as a user would paste it, converts the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <sstream>

#include "CliCommand.h"
#include "CliHarness.h"

namespace cli_test {
namespace {

// Runs a peer that makes a file; the test stops when it fails.
void Make(const std::vector<std::string>& argv, const std::string& where) {
    RunOptions options;
    options.workingDir = where;
    const RunResult r = Run(argv, options);
    ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
}

// What a pipe's stages ended with, each stage's exit status in turn.
struct PipeRun {
    std::vector<int> stages;
    std::string err;
};

// `command` run by bash in `where`, with s32conv-cli the program under test (behind the
// emulator of a cross build) and the peers found on PATH. Each stage's status is printed
// on a last line of standard error, which the result holds apart.
PipeRun Shell(const std::string& command, const std::string& where) {
    std::string function = "s32conv-cli() { ";
    for (const std::string& word : CliCommand(false)) function += "'" + word + "' ";
    RunOptions options;
    options.workingDir = where;
    const RunResult r =
        Run({"/bin/bash", "-c",
             function + "\"$@\"; }; " + command + "; echo \"stages ${PIPESTATUS[*]}\" >&2"},
            options);
    PipeRun run;
    const size_t at = r.err.rfind("stages ");
    if (r.exitCode != 0 || at == std::string::npos) {
        run.err = r.err;
        return run;
    }
    run.err = r.err.substr(0, at);
    std::istringstream statuses(r.err.substr(at + 7));
    for (int status; statuses >> status;) run.stages.push_back(status);
    return run;
}

// The pipe ran through: the conversion, its last stage, ended with 0 and so did the
// decoder before it. A conversion with a length limit stops reading there and exits, so
// a decoder still writing then is ended by SIGPIPE (as before `head`); that is all it may
// end with.
void ExpectRanThrough(const PipeRun& run, bool lengthLimit, const std::string& pipe) {
    ASSERT_FALSE(run.stages.empty()) << pipe << "\n" << run.err;
    ASSERT_EQ(run.stages.back(), 0) << pipe << "\n" << run.err;
    for (size_t i = 0; i + 1 < run.stages.size(); ++i) {
        const bool cutOff = lengthLimit && run.stages[i] == 128 + SIGPIPE;
        EXPECT_TRUE(run.stages[i] == 0 || cutOff)
            << "stage " << i << " ended with " << run.stages[i] << ": " << pipe << "\n"
            << run.err;
    }
}

// The hint's pipe: the part after "decodes: ".
std::string PipeOf(const std::string& hint) {
    const size_t at = hint.find("decodes: ");
    return at == std::string::npos ? "" : hint.substr(at + 9);
}

struct ForeignCase {
    const char* file;
    std::function<std::vector<std::string>(const std::string& wav)> make;  // from take.wav
    std::vector<std::string> options;  // of the refused run, before the file
    const char* hint;                  // the line after the reason, without the tool's name
    const char* output;                // what the pipe writes
    // The conversion's options, for a lossless format: the pipe's samples are those of
    // take.wav converted with them. Empty (no -4, no -t) for a lossy one.
    std::optional<std::vector<std::string>> lossless;
};

std::vector<ForeignCase> ForeignCases() {
    return {
        {"take.flac",
         [](const std::string& wav) {
             return std::vector<std::string>{FLAC_PATH, "-s", "-o", "take.flac", wav};
         },
         {"-4", "--ch34", "mono", "-t", "1", "-y"},
         "take.flac: a FLAC file; convert what flac decodes: flac -dc take.flac | s32conv-cli "
         "-4 --ch34 mono -t 1 -y -o take_32bit_4ch.wav -",
         "take_32bit_4ch.wav",
         std::vector<std::string>{"-4", "--ch34", "mono", "-t", "1"}},
        {"my take.ogg",
         [](const std::string& wav) {
             return std::vector<std::string>{Ffmpeg(), "-nostdin", "-v",        "error",      "-i",
                                             wav,      "-c:a",     "libvorbis", "my take.ogg"};
         },
         {},
         "my take.ogg: an Ogg file; convert what ffmpeg decodes: ffmpeg -i 'my take.ogg' -c:a "
         "pcm_s24le -f wav - | s32conv-cli -o 'my take_32bit.wav' -",
         "my take_32bit.wav",
         std::nullopt},
        // ffmpeg writes an ID3v2 tag first unless told not to; then a frame header comes first.
        {"tagged.mp3",
         [](const std::string& wav) {
             return std::vector<std::string>{Ffmpeg(), "-nostdin", "-v",        "error",
                                             "-i",     wav,        "tagged.mp3"};
         },
         {"-o", "x.wav"},
         "tagged.mp3: an MP3 file; convert what ffmpeg decodes: ffmpeg -i tagged.mp3 -c:a "
         "pcm_s24le -f wav - | s32conv-cli -o x.wav -",
         "x.wav",
         std::nullopt},
        // A name that starts with '-' reaches the decoder as a file, not an option.
        {"-bare.mp3",
         [](const std::string& wav) {
             return std::vector<std::string>{
                 Ffmpeg(),         "-nostdin", "-v",          "error", "-i",         wav,
                 "-id3v2_version", "0",        "-write_xing", "0",     "./-bare.mp3"};
         },
         {"--"},
         "-bare.mp3: an MP3 file; convert what ffmpeg decodes: ffmpeg -i ./-bare.mp3 -c:a "
         "pcm_s24le -f wav - | s32conv-cli -o -bare_32bit.wav -",
         "-bare_32bit.wav",
         std::nullopt},
        {"take.aiff",
         [](const std::string& wav) {
             return std::vector<std::string>{Sox(), wav, "take.aiff"};
         },
         {"-d", "out"},
         "take.aiff: an AIFF file; convert what ffmpeg decodes: ffmpeg -i take.aiff -c:a "
         "pcm_s24le -f wav - | s32conv-cli -o out/take_32bit.wav -",
         "out/take_32bit.wav",
         std::vector<std::string>{}},
    };
}

TEST(NextStep, AnotherFormatsFileNamesTheDecodersPipe) {
    TempDir dir;
    const std::string wav = dir.File("take.wav");
    MakeNoise({Maker::Sox, 24, 2, 48000, 1.5}, wav);
    for (const ForeignCase& c : ForeignCases()) {
        SCOPED_TRACE(c.file);
        Make(c.make(wav), dir.Path());

        std::vector<std::string> args = c.options;
        args.push_back(c.file);
        RunOptions options;
        options.workingDir = dir.Path();
        const RunResult refused = RunCli(args, options);
        EXPECT_EQ(refused.exitCode, 1) << refused.err;
        const std::vector<std::string> lines = Lines(refused.err);
        ASSERT_EQ(lines.size(), 2u) << "the reason, then the next step:\n" << refused.err;
        EXPECT_EQ(lines[0].rfind(std::string("s32conv-cli: ") + c.file + ": ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1], std::string("s32conv-cli: ") + c.hint);
        EXPECT_FALSE(Exists(dir.File(c.output))) << "the refused run wrote its output";

        const std::string pipe = PipeOf(lines[1]);
        const bool lengthLimit =
            std::find(c.options.begin(), c.options.end(), "-t") != c.options.end();
        ExpectRanThrough(Shell(pipe, dir.Path()), lengthLimit, pipe);
        if (HasFatalFailure()) return;
        const Bytes out = ReadFile(dir.File(c.output));
        const bool fourChannels = !c.options.empty() && c.options[0] == "-4";
        // ffmpeg's stream names no length: its output keeps the room for ds64.
        ExpectOutputHeader(kit::WithoutDs64Room(out), fourChannels ? 4 : 2, 48000);
        if (!c.lossless) continue;
        // The same conversion of the WAV file itself: the pipe lost nothing.
        std::vector<std::string> direct = *c.lossless;
        direct.insert(direct.end(), {"-y", "-o", "direct.wav", "take.wav"});
        const RunResult r = RunCli(direct, options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Mismatch(DataChunk(out), DataChunk(ReadFile(dir.File("direct.wav")))), "");
    }
}

// Samples that the conversions do not take are named for what they are.
TEST(NextStep, FloatAndThirtyTwoBitSamplesSayWhatTheyAre) {
    TempDir dir;
    const std::string wav = dir.File("take.wav");
    MakeNoise({Maker::Sox, 24, 2, 48000, 0.5}, wav);
    struct Case {
        const char* file;
        std::vector<std::string> make;
        const char* reason;
        const char* hint;
    };
    const std::vector<Case> cases = {
        {"float.wav",
         {Sox(), wav, "-e", "floating-point", "-b", "32", "float.wav"},
         "not PCM (format tag 0x0003)",
         "float samples: this tool takes integer ones; ffmpeg makes 24-bit ones: ffmpeg -i "
         "float.wav -c:a pcm_s24le -f wav - | s32conv-cli -o float_32bit.wav -"},
        // Four channels: ffmpeg writes the extensible format, its sub-format float.
        {"float4.wav",
         {Ffmpeg(), "-nostdin", "-v", "error", "-i", wav, "-ac", "4", "-c:a", "pcm_f32le",
          "float4.wav"},
         "not PCM (format tag 0xFFFE, sub-format 00000003-0000-0010-8000-00aa00389b71)",
         "float samples: this tool takes integer ones; ffmpeg makes 24-bit ones: ffmpeg -i "
         "float4.wav -c:a pcm_s24le -f wav - | s32conv-cli -o float4_32bit.wav -"},
        {"s32.wav",
         {Sox(), wav, "-b", "32", "s32.wav"},
         "only 16-bit and packed 24-bit samples can be converted",
         "already 32-bit: nothing to convert"},
    };
    RunOptions options;
    options.workingDir = dir.Path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Make(c.make, dir.Path());
        const RunResult r = RunCli({c.file}, options);
        EXPECT_EQ(r.exitCode, 1);
        const std::string name = std::string("s32conv-cli: ") + c.file + ": ";
        EXPECT_EQ(Lines(r.err), (std::vector<std::string>{name + c.reason, name + c.hint}));
        const std::string pipe = PipeOf(c.hint);
        if (pipe.empty()) continue;
        ExpectRanThrough(Shell(pipe, dir.Path()), false, pipe);
    }
}

}  // namespace
}  // namespace cli_test
