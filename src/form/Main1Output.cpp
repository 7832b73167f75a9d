// Choosing the output file.
#include <cerrno>

#include "form/Main1.h"
#include "run/FileIo.h"
#include "run/OutputTarget.h"
#include "vcl/Windows.h"

void TForm1::Button2Click(TObject* /*Sender*/) { SelectOutput(); }

StepResult TForm1::SelectOutput() {
    const std::string previous = SaveDialog1->FileName();
    if (!SaveDialog1->Execute()) return Report({Outcome::Cancelled});

    const std::string path = SaveDialog1->FileName();
    Memo1->Lines->Add(path);
    // A conversion must never truncate its own input, so that name is not taken.
    if (SameFile(path, OpenDialog1->FileName())) {
        SaveDialog1->SetFileName(previous);
        return Report({Outcome::OutputIsInput});
    }
    if (!vcl::FileExists(path)) {
        Button4->SetEnabled(true);
        return Report({Outcome::Done});
    }
    // Neither a device or FIFO nor a file that another run is writing is ever deleted.
    const ExistingOutput existing = InspectOutputName(path);
    if (existing.exists && !existing.regular) {
        SaveDialog1->SetFileName(previous);
        return Report({Outcome::OutputNotRegular});
    }
    if (OutputInUse(path)) {
        SaveDialog1->SetFileName(previous);
        return Report({Outcome::OutputBusy});
    }
    const int answer =
        vcl::Application->MessageBox(kReplaceQuestionText, kReplaceQuestionCaption, vcl::MB_YESNO);
    if (answer != vcl::IDYES) {
        // Keep the file the user chose to keep out of reach of both conversions.
        SaveDialog1->SetFileName(previous);
        return Report({Outcome::DeletionDeclined});
    }
    if (vcl::DeleteFile(path)) {
        Button4->SetEnabled(true);
        return Report({Outcome::Done});
    }
    return Report({Outcome::DeletionFailed, errno});
}
