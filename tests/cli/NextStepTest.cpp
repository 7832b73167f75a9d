// A file of another format that the decoder cannot open gets a line after its reason that
// says what to do next: the pipe from ffmpeg, which run by a shell as a user would paste it
// converts the file. What the decoder takes gets no hint: it converts.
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
// a decoder still writing then is ended by SIGPIPE (as before `head`), or fails its write
// with EPIPE and says so (ffmpeg, which ignores SIGPIPE: "Broken pipe", status 1); whether
// it was still writing is a race. That is all it may end with.
void ExpectRanThrough(const PipeRun& run, bool lengthLimit, const std::string& pipe) {
    ASSERT_FALSE(run.stages.empty()) << pipe << "\n" << run.err;
    ASSERT_EQ(run.stages.back(), 0) << pipe << "\n" << run.err;
    const bool brokenPipe = run.err.find("Broken pipe") != std::string::npos;
    for (size_t i = 0; i + 1 < run.stages.size(); ++i) {
        const bool cutOff =
            lengthLimit && (run.stages[i] == 128 + SIGPIPE || (run.stages[i] == 1 && brokenPipe));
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

// A file the decoder takes is converted, with no reason and no hint; one it cannot open is
// refused with what it is and why, and a line with ffmpeg's pipe, which the user can paste.
TEST(NextStep, AFileTheDecoderCannotOpenNamesFfmpegsPipe) {
    TempDir dir;
    const std::string wav = dir.File("take.wav");
    MakeNoise({Maker::Sox, 16, 2, 48000, 1.5}, wav);
    // FLAC inside a WAV file (format tag 0xF1AC): ffmpeg writes and reads it, libsndfile
    // does not.
    Make({Ffmpeg(), "-nostdin", "-v", "error", "-i", wav, "-c:a", "flac", "-f", "wav", "odd.wav"},
         dir.Path());
    RunOptions options;
    options.workingDir = dir.Path();
    const std::vector<std::string> conversion{"-4", "--ch34", "mono", "-t", "1"};
    std::vector<std::string> args = conversion;
    args.insert(args.end(), {"-y", "odd.wav"});
    const RunResult refused = RunCli(args, options);
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    const std::vector<std::string> lines = Lines(refused.err);
    ASSERT_EQ(lines.size(), 2u) << "the reason, then the next step:\n" << refused.err;
    const std::string what =
        "s32conv-cli: odd.wav: a WAV file of samples not PCM (format tag 0xF1AC) that the "
        "decoder cannot read: ";
    EXPECT_EQ(lines[0].rfind(what, 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), what.size()) << "no words of the decoder: " << lines[0];
    EXPECT_EQ(lines[1],
              "s32conv-cli: odd.wav: if ffmpeg decodes it, convert what it decodes: ffmpeg -i "
              "odd.wav -c:a pcm_s24le -f wav - | s32conv-cli -4 --ch34 mono -t 1 -y -o "
              "odd_32bit_4ch.wav -");
    EXPECT_EQ(refused.out, "") << "nothing of (1) is logged for a file that was not read";
    EXPECT_FALSE(Exists(dir.File("odd_32bit_4ch.wav")));

    const std::string pipe = PipeOf(lines[1]);
    ExpectRanThrough(Shell(pipe, dir.Path()), true, pipe);
    if (HasFatalFailure()) return;
    // ffmpeg's stream names no length: its output keeps the room for ds64. Its samples are
    // those of the WAV file the FLAC data came from.
    const Bytes out = ReadFile(dir.File("odd_32bit_4ch.wav"));
    ExpectOutputHeader(kit::WithoutDs64Room(out), 4, 48000);
    args = conversion;
    args.insert(args.end(), {"-y", "-o", "direct.wav", "take.wav"});
    const RunResult r = RunCli(args, options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Mismatch(DataChunk(out), DataChunk(ReadFile(dir.File("direct.wav")))), "");
}

// What the hint named a decoder's pipe for is decoded now: converted, nothing said.
TEST(NextStep, IsRetiredForWhatTheDecoderTakes) {
    TempDir dir;
    const std::string wav = dir.File("take.wav");
    MakeNoise({Maker::Sox, 24, 2, 48000, 0.5}, wav);
    const std::vector<std::vector<std::string>> makes = {
        {FLAC_PATH, "-s", "-o", "take.flac", wav},
        {Ffmpeg(), "-nostdin", "-v", "error", "-i", wav, "-c:a", "libvorbis", "my take.ogg"},
        {Ffmpeg(), "-nostdin", "-v", "error", "-i", wav, "tagged.mp3"},
        {Sox(), wav, "aiff take.aiff"},
        {Sox(), wav, "-e", "floating-point", "-b", "32", "float.wav"},
        {Sox(), wav, "-b", "32", "s32.wav"},
    };
    RunOptions options;
    options.workingDir = dir.Path();
    options.log = true;
    for (const std::vector<std::string>& make : makes) {
        const std::string& file = make.back();
        SCOPED_TRACE(file);
        Make(make, dir.Path());
        const RunResult r = RunCli({"-d", "out", file}, options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(HasLine(r.out, "ファイル書き込み終了")) << r.out;
    }
}

}  // namespace
}  // namespace cli_test
