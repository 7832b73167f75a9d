// The outcome rows: one for each outcome, the window's exact log lines, and the facts the
// command line builds on agreeing with each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "run/Outcome.h"

namespace {

std::string Name(Outcome outcome) { return "outcome " + std::to_string(static_cast<int>(outcome)); }

// The table holds one row per outcome (the build checks the count); each must be the row
// of the outcome that finds it, so a row left out or put twice shows here.
TEST(OutcomeRows, EveryOutcomeFindsItsOwnRow) {
    for (int value = 0; value <= static_cast<int>(kLastOutcome); ++value) {
        const auto outcome = static_cast<Outcome>(value);
        EXPECT_EQ(RowOf(outcome).outcome, outcome) << Name(outcome);
    }
}

// The lines the window has always logged, byte for byte, and the steps it has always logged
// nothing for; what the table adds besides must read as the window's own failure lines do.
TEST(OutcomeRows, KeepTheWindowsLinesExactly) {
    const std::pair<Outcome, std::string_view> kept[] = {
        {Outcome::Converted, "ファイル書き込み終了"},
        // The open test's line ends with a blank, the header reader's does not.
        {Outcome::InputNotOpened, "ファイルがオープンできません。エラー "},
        {Outcome::HeaderNotOpened, "ファイルがオープンできません。エラー"},
        {Outcome::NotStereo, "エラー：　チェンネル数は２（ステレオ）しか選べません。"},
        {Outcome::DeletionFailed, "ファイルの削除に失敗しました。エラー"},
        {Outcome::NoMemory, "メモリーの確保に失敗しました。エラー"},
        {Outcome::OutputNotOpened, "出力ファイルのオープンに失敗しました。エラー"},
    };
    for (const auto& [outcome, line] : kept) {
        ASSERT_NE(LogLine(outcome), nullptr) << Name(outcome);
        EXPECT_EQ(std::string_view(LogLine(outcome)), line) << Name(outcome);
    }
    // A cancelled dialog, a stereo input of another width, No to deleting, and a file the
    // header reader found no fmt chunk in (its own lines say so).
    for (const Outcome silent : {Outcome::Done, Outcome::Cancelled, Outcome::UnsupportedFormat,
                                 Outcome::DeletionDeclined, Outcome::FmtNotFound})
        EXPECT_EQ(LogLine(silent), nullptr) << Name(silent);

    // Every other line of the table, a row added later's too, ends in "エラー" with nothing
    // after it.
    constexpr std::string_view kEnding = "エラー";
    for (const OutcomeRow& row : OutcomeRows()) {
        if (row.logLine == nullptr) continue;
        const std::string_view line = row.logLine;
        if (std::any_of(std::begin(kept), std::end(kept),
                        [&](const auto& k) { return k.second == line; }))
            continue;
        EXPECT_TRUE(line.size() > kEnding.size() &&
                    line.substr(line.size() - kEnding.size()) == kEnding)
            << Name(row.outcome) << ": " << line;
    }
}

TEST(OutcomeRows, AgreeOnWhatSucceededAndWhatStopsARun) {
    for (const OutcomeRow& row : OutcomeRows()) {
        SCOPED_TRACE(Name(row.outcome));
        ASSERT_NE(row.reason, nullptr);
        EXPECT_GT(std::strlen(row.reason), 0u);
        // The summary counts as converted exactly what the form counts as a success.
        EXPECT_EQ(row.verdict == Verdict::Converted, Result{row.outcome}.Ok());
        if (row.logLine != nullptr) {
            EXPECT_GT(std::strlen(row.logLine), 0u);
        }
        // A run stops before the output step only for want of an input.
        if (row.stopsBeforeOutput) {
            EXPECT_EQ(row.file, Concerns::Input);
            EXPECT_NE(row.verdict, Verdict::Converted);
        }
    }
    EXPECT_TRUE(RowOf(Outcome::InputNotOpened).stopsBeforeOutput);
    EXPECT_TRUE(RowOf(Outcome::Cancelled).stopsBeforeOutput);
    // The same-channel conversion judges any input that opened, even one without fmt.
    EXPECT_FALSE(RowOf(Outcome::FmtNotFound).stopsBeforeOutput);
    EXPECT_FALSE(RowOf(Outcome::NotStereo).stopsBeforeOutput);
}

}  // namespace
