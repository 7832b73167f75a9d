// The channel-3/4 modes of the four-channel conversion, one row each: what the window's
// combo box shows, the command-line word, and what channels 3 and 4 carry. The window, the
// command line, the transforms and the tests all read this table; a new mode is one row
// here, from whose ch3 and ch4 columns every kernel set builds its kernels (Kernels.h).
#pragma once

#include <cstddef>
#include <string_view>

namespace conv {

// The values are the combo box's item indexes. Any other value means Stereo.
enum Ch34Mode : int { Stereo = 0, Mono = 1, MonoInverted = 2, MonoInverted2 = 3 };

// What one of channels 3 and 4 carries: an input channel, the mean of left and right, or
// that mean negated (clamped to 2147483647).
enum class Ch34Source { Left, Right, Mono, NegatedMono };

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

// The row of `mode`; any value outside the table gives the Stereo row.
inline const Ch34ModeRow& Ch34ModeOf(int mode) {
    for (const Ch34ModeRow& row : kCh34Modes)
        if (row.mode == mode) return row;
    return kCh34Modes[0];
}

// The row whose command-line word is `word`, or nullptr.
inline const Ch34ModeRow* Ch34ModeByWord(std::string_view word) {
    for (const Ch34ModeRow& row : kCh34Modes)
        if (word == row.cliWord) return &row;
    return nullptr;
}

}  // namespace conv
