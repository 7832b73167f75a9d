// The outcome rows: one for each outcome, the window's exact log lines, and the facts the
// command line builds on agreeing with each other.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

TEST(OutcomeRows, LogTheWindowsLinesExactly) {
    const std::pair<Outcome, const char*> lines[] = {
        {Outcome::Converted, "ファイル書き込み終了"},
        // The open test's line ends with a blank, the header reader's does not.
        {Outcome::InputNotOpened, "ファイルがオープンできません。エラー "},
        {Outcome::InputNotRegular, "ファイルがオープンできません。エラー "},
        {Outcome::HeaderNotOpened, "ファイルがオープンできません。エラー"},
        {Outcome::NotStereo, "エラー：　チェンネル数は２（ステレオ）しか選べません。"},
        {Outcome::DeletionFailed, "ファイルの削除に失敗しました。エラー"},
        {Outcome::OutputBusy, "出力ファイルのオープンに失敗しました。エラー"},
        {Outcome::OutputVanished, "出力ファイルの書き込みに失敗しました。エラー"},
        // What the window says nothing about, or leaves to the reader's own lines.
        {Outcome::Done, nullptr},
        {Outcome::Cancelled, nullptr},
        {Outcome::FmtNotFound, nullptr},
        {Outcome::UnsupportedFormat, nullptr},
        {Outcome::DeletionDeclined, nullptr},
        {Outcome::OutputAppeared, nullptr},
        {Outcome::Interrupted, nullptr},
    };
    for (const auto& [outcome, line] : lines) {
        if (line == nullptr)
            EXPECT_EQ(LogLine(outcome), nullptr) << Name(outcome);
        else
            EXPECT_STREQ(LogLine(outcome), line) << Name(outcome);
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
