// Choosing the output file.
#include "Main1.h"
#include "Main1Io.h"
#include "vcl/Windows.h"

void TForm1::Button2Click(TObject* /*Sender*/) {
    const std::string previous = SaveDialog1->FileName();
    if (!SaveDialog1->Execute()) return;

    const std::string path = SaveDialog1->FileName();
    Memo1->Lines->Add(path);
    // A conversion must never truncate its own input, so that name is not taken.
    if (SameFile(path, OpenDialog1->FileName())) {
        Memo1->Lines->Add("出力ファイルが入力ファイルと同じです。エラー");
        SaveDialog1->SetFileName(previous);
        return;
    }
    if (!vcl::FileExists(path)) {
        Button4->SetEnabled(true);
        return;
    }
    const int answer = vcl::Application->MessageBox(
        "既に同一名のファイルが存在します。そのファイルを削除しますか？", "確認", vcl::MB_YESNO);
    if (answer != vcl::IDYES) {
        // Keep the file the user chose to keep out of reach of both conversions.
        SaveDialog1->SetFileName(previous);
        return;
    }
    if (vcl::DeleteFile(path)) {
        Button4->SetEnabled(true);
        return;
    }
    Memo1->Lines->Add("ファイルの削除に失敗しました。エラー");
}
