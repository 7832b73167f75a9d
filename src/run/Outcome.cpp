// The texts of the two message boxes; every outcome's texts stand in its row.
#include "run/Outcome.h"

const char* const kStartupWarningText =
    "このプログラムは動作の保障はありません。データ損失など、使用者の責任でお使いください。";
const char* const kStartupWarningCaption = "ご注意";
const char* const kReplaceQuestionText =
    "既に同一名のファイルが存在します。そのファイルを削除しますか？";
const char* const kReplaceQuestionCaption = "確認";
