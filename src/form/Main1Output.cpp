// Choosing the output file.
#include <cerrno>

#include "form/Main1.h"
#include "run/OutputName.h"
#include "vcl/Windows.h"

void TForm1::Button2Click(TObject* /*Sender*/) { SelectOutput(); }

bool TForm1::AskToReplace() {
    // (2) asks, and a conversion asks again about a file that is there when it writes.
    return vcl::Application->MessageBox(kReplaceQuestionText, kReplaceQuestionCaption,
                                        vcl::MB_YESNO) == vcl::IDYES;
}

Result TForm1::SelectOutput() {
    const std::string previous = SaveDialog1->FileName();
    if (!SaveDialog1->Execute()) return Report({Outcome::Cancelled});

    const std::string path = SaveDialog1->FileName();
    Memo1->Lines->Add(path);
    const OutputNameJudgement judged =
        JudgeOutputName(path, IdOfName(OpenDialog1->FileName()), NameJudged::WhenChosen);
    if (judged.outcome != Outcome::Done) {
        SaveDialog1->SetFileName(previous);
        return Report({judged.outcome});
    }
    if (!judged.existing) {
        Button4->SetEnabled(true);
        return Report({Outcome::Done});
    }
    if (!AskToReplace()) {
        // Keep the file the user chose to keep out of reach of both conversions.
        SaveDialog1->SetFileName(previous);
        return Report({Outcome::DeletionDeclined});
    }
    if (commandLine.replaceWhenNamed || vcl::DeleteFile(path)) {
        Button4->SetEnabled(true);
        return Report({Outcome::Done});
    }
    return Report({Outcome::DeletionFailed, errno});
}
