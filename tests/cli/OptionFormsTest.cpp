// The usual forms of options, each against its spelled-out, spaced form: the same bytes.
#include <gtest/gtest.h>

#include "CliHarness.h"

namespace cli_test {
namespace {

struct FormCase {
    const char* name;
    std::vector<std::string> spaced;  // OUT and IN stand for the output and the input
    std::vector<std::string> other;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class OptionForm : public ::testing::TestWithParam<FormCase> {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        // Three blocks and a bit, so that -t 1 cuts it short.
        WriteFile(dir_->File("in.wav"),
                  kit::NoiseWav({.channels = 2, .rate = 44100, .bits = 24}, 110250));
        ASSERT_EQ(::symlink("in.wav", dir_->File("-dash.wav").c_str()), 0);
    }
    static void TearDownTestSuite() { delete dir_; }

    // Runs `args` with OUT or IN filled in (one of them at most in each argument, looked for
    // in the argument as written: a filled-in path may hold the letters too); returns the
    // output's bytes.
    static Bytes Convert(const std::vector<std::string>& args, const std::string& out) {
        std::vector<std::string> filled;
        for (const std::string& a : args) {
            std::string arg = a;
            for (const auto& [key, value] : {std::pair<std::string, std::string>{"OUT", out},
                                             {"IN", dir_->File("in.wav")}})
                if (const size_t at = a.find(key); at != std::string::npos) {
                    arg = a.substr(0, at) + value + a.substr(at + key.size());
                    break;
                }
            filled.push_back(arg);
        }
        RunOptions options;
        options.workingDir = dir_->Path();
        const RunResult r = RunCli(filled, options);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        return Exists(out) ? ReadFile(out) : Bytes{};
    }

    static TempDir* dir_;
};

TempDir* OptionForm::dir_ = nullptr;

TEST_P(OptionForm, GivesTheBytesOfTheSpacedForm) {
    const FormCase& c = GetParam();
    const Bytes spaced = Convert(c.spaced, dir_->File("spaced.wav"));
    const Bytes other = Convert(c.other, dir_->File("other.wav"));
    ASSERT_GT(spaced.size(), 46u);
    EXPECT_EQ(Mismatch(other, spaced), "");
    ::unlink(dir_->File("spaced.wav").c_str());
    ::unlink(dir_->File("other.wav").c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OptionForm,
    ::testing::Values(
        FormCase{"Bundled", {"-4", "-y", "-o", "OUT", "IN"}, {"-4y", "-o", "OUT", "IN"}},
        FormCase{"BundledWithValue", {"-4", "-y", "-o", "OUT", "IN"}, {"-4yoOUT", "IN"}},
        FormCase{"AttachedValue", {"-t", "1", "-o", "OUT", "IN"}, {"-t1", "-oOUT", "IN"}},
        FormCase{"EqualsValue",
                 {"-4", "--ch34", "mono", "--seconds", "1", "--output", "OUT", "IN"},
                 {"-4", "--ch34=mono", "--seconds=1", "--output=OUT", "IN"}},
        FormCase{"LongPrefixes",
                 {"--four-channel", "--ch34", "mono-inverted", "--zero-ch12", "--seconds", "1",
                  "-o", "OUT", "IN"},
                 {"--four", "--ch=mono-inverted", "--z", "--sec", "1", "-o", "OUT", "IN"}},
        FormCase{"OptionsAfterTheInput",
                 {"-4", "--ch34", "mono-inverted2", "-o", "OUT", "IN"},
                 {"IN", "-o", "OUT", "--ch34", "mono-inverted2", "-4"}},
        // After --, a name that starts with a dash is an input.
        FormCase{"EndOfOptions", {"-o", "OUT", "IN"}, {"-o", "OUT", "--", "-dash.wav"}}),
    kit::ParamName);

}  // namespace
}  // namespace cli_test
