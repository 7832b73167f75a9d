// The words of --long, one row each: what an output past 4 GiB becomes, the word, and what
// --help says of it. The parser, --help, the next-step hint and the check of the man page
// all read this table; a new choice is one row here.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

#include "run/RunPlan.h"

struct LongOutputsRow {
    PastRiff choice;
    const char* word;
    const char* help;  // --help's lines of it, '\n' between them
};

inline constexpr LongOutputsRow kLongOutputs[] = {
    {PastRiff::Rf64, "rf64", "RF64, which ffmpeg, sox, mpv and libsndfile\nread"},
    {PastRiff::Open, "open",
     "RIFF whose sizes say \"to the end\" once they\nno longer fit, which aplay plays too"},
    {PastRiff::Refuse, "refuse", "refused, nothing written"},
};

// What an output past 4 GiB becomes without --long: RF64, which the usual players read.
inline constexpr PastRiff kDefaultLongOutputs = PastRiff::Rf64;

// The row of `choice`; every choice has one.
constexpr size_t LongOutputsRowOf(PastRiff choice) {
    size_t row = 0;
    while (row + 1 < std::size(kLongOutputs) && kLongOutputs[row].choice != choice) ++row;
    return row;
}

constexpr bool EveryChoiceHasARow() {
    for (const PastRiff choice : {PastRiff::Rf64, PastRiff::Open, PastRiff::Refuse})
        if (kLongOutputs[LongOutputsRowOf(choice)].choice != choice) return false;
    return true;
}
static_assert(EveryChoiceHasARow(), "a row of kLongOutputs for each PastRiff");

// The row whose word is `word`, or nullopt.
inline std::optional<size_t> LongOutputsRowByWord(std::string_view word) {
    for (size_t row = 0; row < std::size(kLongOutputs); ++row)
        if (word == kLongOutputs[row].word) return row;
    return std::nullopt;
}
