// The options of s32conv-cli, one row each: how the command line spells it, what it stores
// in CliOptions, how it stands beside -n, where the next-step hint writes it again, and its
// lines in --help. The parser (getopt_long's tables and each option's handling), --help's
// option list, the hint and the tests of the man page and the completion all read this
// table; a new option is one row (OptionTable.cpp), its field in CliOptions and its use.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CliOptions.h"

// One of the words that an option's value is one of, and what --help says of it ('\n'
// between its lines).
struct OptionWord {
    const char* word;
    const char* help;
};

// Where --help says which word a missing option stands for.
enum class DefaultShown {
    AfterOption,  // "(default: WORD)" after the option's first line
    AfterWord,    // "(the default)" after the word's own lines
};

// The words that an option's value is one of, as --help lists them under the option.
struct OptionWords {
    std::vector<OptionWord> (*list)();  // in the order of --help
    size_t defaultWord;                 // the index of the one taken without the option
    int width;                          // of the words' column in --help
    DefaultShown shown;
};

// What -n makes of an option beside it.
enum class BesideInspect {
    Counts,   // -n answers for the conversion that the option makes
    Idle,     // changes nothing that -n answers
    Refused,  // a usage error: -n writes nothing
};

struct OptionRow {
    const char* name;                    // the long option, without "--"
    char letter = 0;                     // the short option, 0 for none
    const char* value = nullptr;         // the name of its value in --help (FILE), nullptr for none
    const OptionWords* words = nullptr;  // the words the value is one of; nullptr: any text
    BesideInspect inspect = BesideInspect::Idle;
    // Its place in the command of the next-step hint, which repeats the options given (1
    // first); 0 for one that the hint leaves out.
    int hintPlace = 0;
    // Stores the option in `options`; returns "" or, for a value it cannot take, what it
    // takes ("takes a number of jobs from 1 to 1024, not 'x'").
    std::string (*apply)(CliOptions& options, const char* value);
    // What follows the option's name when the command line is written out again: "" for a
    // flag, " VALUE" or "=VALUE" (as the shell reads it back) for a value; nullopt when
    // `options` do not hold it.
    std::optional<std::string> (*written)(const CliOptions& options);
    const char* help;  // its lines in --help, '\n' between them; the words after the first
};

// Every option, in the order of --help.
std::span<const OptionRow> OptionTable();

// The row of the long option `name`; it must be one.
const OptionRow& OptionNamed(std::string_view name);

// The option as usage errors and the hint write it: -x, or --name without a short form.
std::string Spelled(const OptionRow& row);

// "a, b or c" of `items`, with `last` ("or", "and") before the last one.
std::string ListOf(const std::vector<std::string>& items, const char* last);
