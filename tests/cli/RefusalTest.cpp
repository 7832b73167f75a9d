// Every kind of refusal as the command line reports it: exit status 1, one line on stderr
// that names the file concerned and the reason (with the system's words where it gave
// some), the matching line in the log, and no output written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "CliCase.h"

namespace cli_test {
namespace {

using kit::ByteWriter;
using kit::Format;

struct RefusalCase {
    const char* name;
    // Writes the input at `in` (and whatever else the case needs) in `dir`; returns the
    // arguments after the program name.
    std::function<std::vector<std::string>(const TempDir& dir, const std::string& in)> prepare;
    const char* reason;   // what stderr says after "s32conv-cli: FILE: "
    bool aboutOutput;     // FILE is the output rather than the input
    const char* logLine;  // the log's line for it, "" for none
    // The input is `in` on standard input ("-"): a stream, which is never decoded.
    bool fromStdin = false;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

Bytes Stereo16(size_t frames) {
    return kit::PlainWav({.channels = 2, .rate = 8000, .bits = 16}, kit::PatternBytes(frames * 4));
}

std::vector<RefusalCase> Cases() {
    return {
        {"missing input",
         [](const TempDir&, const std::string& in) { return std::vector<std::string>{in}; },
         "cannot be opened: No such file or directory", false, ""},
        {"no fmt chunk",
         [](const TempDir&, const std::string& in) {
             WriteFile(in, Bytes(40000, 0));
             return std::vector<std::string>{in};
         },
         "no fmt chunk found: not a WAV file", false, "error:head is not fmt "},
        {"no data chunk",
         [](const TempDir&, const std::string& in) {
             WriteFile(in, kit::WavWithoutDataChunk());
             return std::vector<std::string>{in};
         },
         "no data chunk found", false, "データチャンクが見つかりません。エラー"},
        {"channel count 0",
         [](const TempDir&, const std::string& in) {
             WriteFile(in, kit::PlainWav({.channels = 0, .bits = 16, .blockAlign = 4}, {}));
             return std::vector<std::string>{in};
         },
         "the channel count is not valid", false, "チャンネル数が正しくありません。エラー"},
        // A file of them is decoded; a stream is read as it is.
        {"8-bit samples on standard input",
         [](const TempDir& dir, const std::string& in) {
             WriteFile(in, kit::PlainWav({.channels = 1, .bits = 8}, Bytes(16, 0x80)));
             return std::vector<std::string>{"-o", dir.File("out.wav"), "-"};
         },
         "only 16-bit and packed 24-bit samples can be converted", false,
         "16ビットか3バイト24ビットのサンプルしか変換できません。エラー", true},
        {"four channels from mono",
         [](const TempDir&, const std::string& in) {
             WriteFile(in, kit::PlainWav({.channels = 1, .bits = 16}, Bytes(16, 1)));
             return std::vector<std::string>{"-4", in};
         },
         "the four-channel conversion takes stereo input only", false,
         "エラー：　チェンネル数は２（ステレオ）しか選べません。"},
        {"inspect of a stereo 8-bit stream",
         [](const TempDir&, const std::string& in) {
             WriteFile(in, kit::PlainWav({.channels = 2, .bits = 8}, Bytes(16, 0x80)));
             return std::vector<std::string>{"-n", "-"};
         },
         // -n gives the reason of the conversion it answers for.
         "only 16-bit and packed 24-bit samples can be converted", false, "", true},
        {"output in a missing folder",
         [](const TempDir& dir, const std::string& in) {
             WriteFile(in, Stereo16(10));
             return std::vector<std::string>{"-o", dir.File("no/such/out.wav"), in};
         },
         "cannot create: No such file or directory", true,
         "出力ファイルのオープンに失敗しました。エラー"},
        {"output is the input",
         [](const TempDir&, const std::string& in) {
             WriteFile(in, Stereo16(10));
             return std::vector<std::string>{"-y", "-o", in, in};
         },
         "is the input file; choose another output", true,
         "出力ファイルが入力ファイルと同じです。エラー"},
        {"existing output without -y",
         [](const TempDir& dir, const std::string& in) {
             WriteFile(in, Stereo16(10));
             WriteFile(dir.File("out.wav"), Bytes{'k', 'e', 'e', 'p'});
             return std::vector<std::string>{"-o", dir.File("out.wav"), in};
         },
         "exists and was not touched; -y replaces it", true, ""},
        {"output is a dangling symbolic link",
         [](const TempDir& dir, const std::string& in) {
             WriteFile(in, Stereo16(10));
             EXPECT_EQ(::symlink(dir.File("gone.wav").c_str(), dir.File("out.wav").c_str()), 0);
             return std::vector<std::string>{"-y", "-o", dir.File("out.wav"), in};
         },
         "is a dangling symbolic link; it was not touched", true,
         "出力ファイルのオープンに失敗しました。エラー"},
    };
}

using Refusal = CliCaseWithParam<RefusalCase>;

TEST_P(Refusal, ExitsOneNamingTheFileAndTheReason) {
    const RefusalCase& c = GetParam();
    const std::vector<std::string> args = c.prepare(dir, input);
    const bool four = std::find(args.begin(), args.end(), "-4") != args.end();
    // The output the run names: the default one, or the one after -o.
    std::string target = dir.File(four ? "in_32bit_4ch.wav" : "in_32bit.wav");
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-o") target = args[i + 1];
    struct stat name {};  // what stands at the target name, a link too
    const bool named = ::lstat(target.c_str(), &name) == 0;
    const bool regular = named && S_ISREG(name.st_mode);
    const Bytes before = regular ? ReadFile(target) : Bytes{};
    const std::vector<std::string> entries = kit::DirectoryEntries(dir.Path());

    const RunResult r = RunCli(args, {.stdinFile = c.fromStdin ? input : "", .log = true});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string expected = "s32conv-cli: " +
                                 (c.aboutOutput ? target : c.fromStdin ? "standard input" : input) +
                                 ": " + c.reason;
    EXPECT_TRUE(HasLine(r.err, expected)) << "expected: " << expected << "\nstderr:\n" << r.err;
    if (*c.logLine) {
        EXPECT_TRUE(HasLine(r.out, c.logLine)) << r.out;
    }
    EXPECT_FALSE(HasLine(r.out, "ファイル書き込み終了")) << r.out;
    if (regular) {
        EXPECT_TRUE(ReadFile(target) == before) << "the existing target changed";
    }
    struct stat after {};
    ASSERT_EQ(::lstat(target.c_str(), &after) == 0, named);
    if (named) {
        EXPECT_EQ(after.st_ino, name.st_ino) << "what stood at the target name was replaced";
    }
    EXPECT_EQ(kit::DirectoryEntries(dir.Path()), entries) << "a file was made or removed";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Refusal, ::testing::ValuesIn(Cases()), kit::ParamName);

}  // namespace
}  // namespace cli_test
