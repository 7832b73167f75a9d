#include "run/Outcome.h"

#include <cstddef>
#include <iterator>

namespace {

using O = Outcome;
using V = Verdict;
constexpr Concerns In = Concerns::Input;
constexpr Concerns Out = Concerns::Output;
constexpr bool kStops = true;

// The open test's line ends with a blank, the header reader's does not.
constexpr const char* kOpenTestLine = "ファイルがオープンできません。エラー ";
constexpr const char* kOutputNotOpenedLine = "出力ファイルのオープンに失敗しました。エラー";
constexpr const char* kWriteFailedLine = "出力ファイルの書き込みに失敗しました。エラー";
constexpr const char* kNoStereoInput = "not a stereo file of 16-bit or packed 24-bit samples";
constexpr const char* kExistingKept = "exists and was not touched; -y deletes it";
constexpr const char* kAnotherRun = "another conversion is writing this file; it was not touched";

// One row per outcome, in the enum's order.
constexpr OutcomeRow kRows[] = {
    {O::Done, nullptr, In, V::Converted, "done"},
    {O::Converted, "ファイル書き込み終了", In, V::Converted, "done"},
    {O::Cancelled, nullptr, In, V::Refused, "no file chosen", kStops},

    {O::InputNotOpened, kOpenTestLine, In, V::Failed, "cannot be opened", kStops},
    {O::InputNotRegular, kOpenTestLine, In, V::Refused,
     "not a regular file (a FIFO, socket or device); nothing was read", kStops},
    {O::HeaderNotOpened, "ファイルがオープンできません。エラー", In, V::Failed, "cannot be opened"},
    // The reader's own last line says it.
    {O::FmtNotFound, nullptr, In, V::Refused, "no fmt chunk found: not a WAV file"},
    {O::NotStereo, "エラー：　チェンネル数は２（ステレオ）しか選べません。", In, V::Refused,
     kNoStereoInput},
    {O::UnsupportedFormat, nullptr, In, V::Refused, kNoStereoInput},

    {O::OutputIsInput, "出力ファイルが入力ファイルと同じです。エラー", Out, V::Refused,
     "is the input file; choose another output"},
    {O::DeletionDeclined, nullptr, Out, V::Refused, kExistingKept},
    {O::DeletionFailed, "ファイルの削除に失敗しました。エラー", Out, V::Failed, "cannot delete"},

    {O::NoMemory, "メモリーの確保に失敗しました。エラー", Out, V::Failed, "out of memory"},
    {O::NoDataChunk, "データチャンクが見つかりません。エラー", In, V::Refused,
     "no data chunk found"},
    {O::BadChannelCount, "チャンネル数が正しくありません。エラー", In, V::Refused,
     "the channel count is not valid"},
    {O::UnsupportedWidth, "16ビットか3バイト24ビットのサンプルしか変換できません。エラー", In,
     V::Refused, "only 16-bit and packed 24-bit samples can be converted"},
    {O::FourChannelNeedsStereo, "4ch変換はステレオ（2チャンネル）の入力しか選べません。エラー", In,
     V::Refused, "the four-channel conversion takes stereo input only"},
    {O::OutputTooLarge, "出力ファイルが4GBを超えるため変換できません。エラー", Out, V::Refused,
     "would pass the 4 GiB that a WAV file can hold; -t converts the start"},
    {O::OutputKept, "出力ファイルを残すため、変換を中止しました。エラー", Out, V::Refused,
     kExistingKept},
    {O::OutputNotOpened, kOutputNotOpenedLine, Out, V::Failed, "cannot create"},
    {O::OutputNotRegular, kOutputNotOpenedLine, Out, V::Refused,
     "is not a regular file (a device, FIFO or folder); left as it is"},
    {O::OutputBusy, kOutputNotOpenedLine, Out, V::Refused, kAnotherRun},
    {O::OutputAppeared, nullptr, Out, V::Refused, kAnotherRun},

    {O::Interrupted, nullptr, Out, V::Failed,
     "interrupted; the blocks written so far are a valid WAV file"},
    {O::ReadFailed, "入力ファイルの読み込みに失敗しました。エラー", In, V::Failed, "read error"},
    {O::WriteFailed, kWriteFailedLine, Out, V::Failed, "write error"},
    {O::SeekFailed, "出力ファイルのシークに失敗しました。エラー", Out, V::Failed,
     "cannot update the header"},
    {O::CloseFailed, "出力ファイルのクローズに失敗しました。エラー", Out, V::Failed,
     "cannot close"},
    {O::OutputVanished, kWriteFailedLine, Out, V::Failed, "was removed during the conversion"},
};
// RowOf indexes the table by the outcome's value.
static_assert(std::size(kRows) == static_cast<size_t>(kLastOutcome) + 1,
              "one row for every outcome");

}  // namespace

const OutcomeRow& RowOf(Outcome outcome) { return kRows[static_cast<size_t>(outcome)]; }

std::span<const OutcomeRow> OutcomeRows() { return kRows; }

const char* const kStartupWarningText =
    "このプログラムは動作の保障はありません。データ損失など、使用者の責任でお使いください。";
const char* const kStartupWarningCaption = "ご注意";
const char* const kReplaceQuestionText =
    "既に同一名のファイルが存在します。そのファイルを削除しますか？";
const char* const kReplaceQuestionCaption = "確認";
