// The man page and the bash completion against the option table: an entry for every option
// in the table's order, and the words of every value that has words; the completion, run
// as bash-completion runs it with the program under test, offers every option and what
// each value is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "CliCommand.h"
#include "CliHarness.h"
#include "OptionTable.h"

namespace cli_test {
namespace {

// `text` as roff writes it in a tag: every dash escaped.
std::string Roff(const std::string& text) {
    std::string roff;
    for (const char c : text) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    return roff;
}

// The tag line of the option's entry: bold names, the value in italics.
std::string ManTag(const OptionRow& row) {
    const std::string name = Roff(std::string("--") + row.name);
    if (row.letter == 0)
        return row.value ? ".BI " + name + " \" " + row.value + "\"" : ".B " + name;
    std::string tag = ".BR " + Roff(std::string("-") + row.letter) + " \", \" " + name;
    if (row.value) tag = tag + " \" \\fI" + row.value + "\\fR\"";
    return tag;
}

// An entry of the man page's OPTIONS: its tag line, and the words of the list under it
// (.RS to .RE), each a tag of its own, with the one that says "(the default)".
struct ManEntry {
    std::string tag;
    std::vector<std::string> words;
    std::string defaultWord;
};

std::vector<ManEntry> ManOptions(const std::string& path) {
    std::ifstream page(path);
    EXPECT_TRUE(page) << path;
    std::vector<ManEntry> entries;
    bool options = false, tagNext = false;
    int depth = 0;
    std::string word;  // the list's word whose text is being read
    for (std::string line; std::getline(page, line);) {
        if (line.starts_with(".SH ")) options = line == ".SH OPTIONS";
        if (!options) continue;
        const bool tag = tagNext;
        tagNext = line == ".TP";
        if (line == ".RS") ++depth;
        if (line == ".RE") --depth;
        if (tag && depth == 0) entries.push_back({line, {}, ""});
        if (entries.empty() || depth != 1) continue;
        if (tag && line.starts_with(".B ")) {
            word = line.substr(3);
            for (size_t at; (at = word.find("\\-")) != std::string::npos;) word.erase(at, 1);
            entries.back().words.push_back(word);
        } else if (!tag && line.find("(the default)") != std::string::npos) {
            entries.back().defaultWord = word;
        }
    }
    return entries;
}

TEST(OptionDocs, TheManPageHasAnEntryForEachOptionWithTheWordsOfItsValue) {
    const std::vector<ManEntry> entries = ManOptions(MAN_PAGE);
    std::vector<std::string> tags, expected;
    for (const ManEntry& entry : entries) tags.push_back(entry.tag);
    for (const OptionRow& row : OptionTable()) expected.push_back(ManTag(row));
    expected.push_back(".B \\-\\-");  // what follows "--" is an input
    ASSERT_EQ(tags, expected);

    for (size_t i = 0; i < OptionTable().size(); ++i) {
        const OptionRow& row = OptionTable()[i];
        std::vector<std::string> words;
        if (row.words)
            for (const OptionWord& word : row.words->list()) words.emplace_back(word.word);
        EXPECT_EQ(entries[i].words, words) << "the list under --" << row.name;
        if (row.words) {
            EXPECT_EQ(entries[i].defaultWord, words[row.words->defaultWord])
                << "the default of --" << row.name;
        }
    }
}

// The candidates that the completion offers for `line` (its last word the one completed,
// "" after a blank), sorted, in a folder with a.wav, notes.txt and sub/. The completion
// runs `s32conv-cli --help`: a function of that name runs the program under test.
std::vector<std::string> Completions(const std::string& line) {
    TempDir dir;
    WriteFile(dir.File("a.wav"), Bytes{});
    WriteFile(dir.File("notes.txt"), Bytes{});
    EXPECT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    std::string cli = "s32conv-cli() { ";
    for (const std::string& word : CliCommand(false)) cli += "'" + word + "' ";
    cli += "\"$@\"; }; ";
    const std::string script =
        "source \"$1\" && source \"$2\" || exit 1; " + cli +
        "read -ra COMP_WORDS <<<\"$3\"; [[ $3 == *' ' ]] && COMP_WORDS+=(''); "
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE=$3; COMP_POINT=${#3}; "
        "_s32conv_cli s32conv-cli \"${COMP_WORDS[-1]}\" \"${COMP_WORDS[-2]}\"; "
        "printf '%s\\n' \"${COMPREPLY[@]}\"";
    RunOptions options;
    options.workingDir = dir.Path();
    const RunResult r = Run({"/bin/bash", "--norc", "--noprofile", "-c", script, "bash",
                             BASH_COMPLETION, COMPLETION_SCRIPT, line},
                            options);
    EXPECT_EQ(r.exitCode, 0) << line << "\n" << r.err;
    std::vector<std::string> candidates;
    for (const std::string& candidate : Lines(r.out))
        if (!candidate.empty()) candidates.push_back(candidate);
    std::sort(candidates.begin(), candidates.end());
    return candidates;
}

std::vector<std::string> Sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

TEST(OptionDocs, TheCompletionOffersEachOptionAndWhatItsValueIs) {
    std::vector<std::string> options = {"--"};
    for (const OptionRow& row : OptionTable()) {
        if (row.letter != 0) options.push_back(std::string("-") + row.letter);
        options.push_back(std::string("--") + row.name);
    }
    EXPECT_EQ(Completions("s32conv-cli -"), Sorted(options));

    // After an option: the words of its value; a WAV file (or a folder on the way to one)
    // for a FILE, a folder for a DIR, nothing for any other value (a number, a text).
    for (const OptionRow& row : OptionTable()) {
        if (!row.value) continue;
        std::vector<std::string> expected;
        if (row.words)
            for (const OptionWord& word : row.words->list()) expected.emplace_back(word.word);
        else if (std::string(row.value) == "FILE")
            expected = {"a.wav", "sub"};
        else if (std::string(row.value) == "DIR")
            expected = {"sub"};
        std::vector<std::string> spellings = {std::string("--") + row.name};
        if (row.letter != 0) spellings.push_back(std::string("-") + row.letter);
        for (const std::string& option : spellings)
            EXPECT_EQ(Completions("s32conv-cli -4 " + option + " "), Sorted(expected)) << option;
    }
}

}  // namespace
}  // namespace cli_test
