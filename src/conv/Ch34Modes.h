// The channel-3/4 modes of the four-channel conversion, one row each: what the window's
// combo box shows, the command-line word, and what channels 3 and 4 carry. The window, the
// command line, the transforms and the tests all read this table; a new mode is one row
// here, from whose ch3 and ch4 columns every kernel set builds its kernels (Kernels.h).
// A mode travels as its row's index, from the combo box's item (the items are the rows, in
// order) or the command-line word to the kernel that the index picks.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace conv {

// What one of channels 3 and 4 carries: an input channel, the mean of left and right, or
// that mean negated (clamped to 2147483647).
enum class Ch34Source { Left, Right, Mono, NegatedMono };

// The rows by name; each value is its row's index, which is the combo box's item index.
enum Ch34Mode : size_t { Stereo = 0, Mono = 1, MonoInverted = 2, MonoInverted2 = 3 };

struct Ch34ModeRow {
    Ch34Mode mode;
    const char* comboText;
    const char* cliWord;
    Ch34Source ch3;
    Ch34Source ch4;
    const char* description;
};

inline constexpr Ch34ModeRow kCh34Modes[] = {
    {Stereo, "STEREO", "stereo", Ch34Source::Left, Ch34Source::Right, "left and right again"},
    {Mono, "MONO", "mono", Ch34Source::Mono, Ch34Source::Mono, "the mono mix on both"},
    {MonoInverted, "MONO逆位相", "mono-inverted", Ch34Source::Mono, Ch34Source::NegatedMono,
     "the mono mix, then its negation"},
    {MonoInverted2, "MONO逆位相2", "mono-inverted2", Ch34Source::NegatedMono, Ch34Source::Mono,
     "the negation, then the mono mix"},
};

// A mode's value indexes its row, so that nothing searches the table for it.
constexpr bool ModesIndexTheirRows() {
    for (size_t row = 0; row < std::size(kCh34Modes); ++row)
        if (kCh34Modes[row].mode != row) return false;
    return true;
}
static_assert(ModesIndexTheirRows(), "each row of kCh34Modes at the index its mode names");

// The row a conversion takes when none was chosen: left and right again.
inline constexpr size_t kDefaultCh34Row = Stereo;

// The row of the combo box's item `item`; no item (-1) or any other value outside the table
// gives the default row.
constexpr size_t Ch34RowOfItem(int item) {
    return item >= 0 && static_cast<size_t>(item) < std::size(kCh34Modes)
               ? static_cast<size_t>(item)
               : kDefaultCh34Row;
}

// The row whose command-line word is `word`, or nullopt.
inline std::optional<size_t> Ch34RowByWord(std::string_view word) {
    for (size_t row = 0; row < std::size(kCh34Modes); ++row)
        if (word == kCh34Modes[row].cliWord) return row;
    return std::nullopt;
}

}  // namespace conv
