// Choosing the input file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "form/Main1.h"
#include "run/FileIo.h"
#include "run/InputFormat.h"
#include "run/OutputName.h"

using vcl::IntToStr;

namespace {

int32_t SizeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(info.st_size);
}

}  // namespace

void TForm1::Button1Click(TObject* /*Sender*/) { SelectInput(); }

Result TForm1::SelectInput() {
    fileSize = 0;
    ProgressBar1->SetPosition(0);
    if (!OpenDialog1->Execute()) return Report({Outcome::Cancelled});

    const std::string path = OpenDialog1->FileName();
    if (!commandLine.inputStream) {
        OpenedInput how;
        testFile = OpenTextForReading(path, how);
        if (testFile == nullptr) {
            Memo1->Lines->Add(path);
            return Report(
                {how.notRegular ? Outcome::InputNotRegular : Outcome::InputNotOpened, how.error});
        }
        fileSize = SizeOf(path);
        std::fclose(testFile);
        testFile = nullptr;
    }
    SaveDialog1->SetFileName(DefaultOutputName(path));

    Memo1->Lines->Clear();
    // The header's own outcome is not judged here: the fields tell. An input that the
    // command line's decoder cannot open has no header to tell of.
    if (const Result header = ReadWavHeader(0); header.outcome == Outcome::DecoderRefused)
        return header;
    // Deliberately the same ending on all three lines, the channel count's included.
    auto headerValue = [this](const char* label, int value) {
        Memo1->Lines->Add(label + IntToStr(value) + "ビットです。 ");
    };
    headerValue("データサイズは、", nbit);
    headerValue("blockサイズは、", nblock);
    headerValue("チャンネル数は、", channel);

    const Result selection = InputSelectionOutcome(Format());
    if (selection.Ok()) Button2->SetEnabled(true);
    return Report(selection);
}
