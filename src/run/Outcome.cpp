#include "run/Outcome.h"

const char* LogLine(Outcome outcome) {
    switch (outcome) {
    case Outcome::Done:
    case Outcome::Cancelled:
    case Outcome::FmtNotFound:  // the reader's own last line says it
    case Outcome::UnsupportedFormat:
    case Outcome::DeletionDeclined:
    case Outcome::OutputAppeared:
    case Outcome::Interrupted:
        return nullptr;
    case Outcome::Converted:
        return "ファイル書き込み終了";
    // The open test's line ends with a blank, the header reader's does not.
    case Outcome::InputNotOpened:
    case Outcome::InputNotRegular:
        return "ファイルがオープンできません。エラー ";
    case Outcome::HeaderNotOpened:
        return "ファイルがオープンできません。エラー";
    case Outcome::NotStereo:
        return "エラー：　チェンネル数は２（ステレオ）しか選べません。";
    case Outcome::OutputIsInput:
        return "出力ファイルが入力ファイルと同じです。エラー";
    case Outcome::DeletionFailed:
        return "ファイルの削除に失敗しました。エラー";
    case Outcome::NoMemory:
        return "メモリーの確保に失敗しました。エラー";
    case Outcome::NoDataChunk:
        return "データチャンクが見つかりません。エラー";
    case Outcome::BadChannelCount:
        return "チャンネル数が正しくありません。エラー";
    case Outcome::UnsupportedWidth:
        return "16ビットか3バイト24ビットのサンプルしか変換できません。エラー";
    case Outcome::FourChannelNeedsStereo:
        return "4ch変換はステレオ（2チャンネル）の入力しか選べません。エラー";
    case Outcome::OutputTooLarge:
        return "出力ファイルが4GBを超えるため変換できません。エラー";
    case Outcome::OutputKept:
        return "出力ファイルを残すため、変換を中止しました。エラー";
    case Outcome::OutputNotOpened:
    case Outcome::OutputNotRegular:
    case Outcome::OutputBusy:
        return "出力ファイルのオープンに失敗しました。エラー";
    case Outcome::ReadFailed:
        return "入力ファイルの読み込みに失敗しました。エラー";
    case Outcome::WriteFailed:
    case Outcome::OutputVanished:
        return "出力ファイルの書き込みに失敗しました。エラー";
    case Outcome::SeekFailed:
        return "出力ファイルのシークに失敗しました。エラー";
    case Outcome::CloseFailed:
        return "出力ファイルのクローズに失敗しました。エラー";
    }
    return nullptr;
}

const char* const kStartupWarningText =
    "このプログラムは動作の保障はありません。データ損失など、使用者の責任でお使いください。";
const char* const kStartupWarningCaption = "ご注意";
const char* const kReplaceQuestionText =
    "既に同一名のファイルが存在します。そのファイルを削除しますか？";
const char* const kReplaceQuestionCaption = "確認";
