// Choosing the input file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "form/Main1.h"
#include "run/FileIo.h"
#include "run/InputFormat.h"

using vcl::IntToStr;

namespace {

// The path without its last four bytes, followed by "_32bit_4ch.wav". The cut stays
// within the file name, never reaching into the folder part, and a UTF-8 character that it
// would split goes as a whole.
std::string DefaultOutputName(const std::string& input) {
    const size_t nameStart = input.rfind('/') == std::string::npos ? 0 : input.rfind('/') + 1;
    size_t keep = input.size() - nameStart > 4 ? input.size() - 4 : nameStart;
    size_t start = keep;  // start of the last character before the cut
    while (start > nameStart && (static_cast<unsigned char>(input[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > nameStart) {
        const auto lead = static_cast<unsigned char>(input[start - 1]);
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (keep - (start - 1) < length) keep = start - 1;
    }
    return input.substr(0, keep) + "_32bit_4ch.wav";
}

int32_t SizeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(info.st_size);
}

}  // namespace

void TForm1::Button1Click(TObject* /*Sender*/) { SelectInput(); }

StepResult TForm1::SelectInput() {
    fileSize = 0;
    ProgressBar1->SetPosition(0);
    if (!OpenDialog1->Execute()) return Report({Outcome::Cancelled});

    const std::string path = OpenDialog1->FileName();
    if (!inputStream) {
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
    // The header's own outcome is not judged here: the fields tell.
    ReadWavHeader(0);
    // Deliberately the same ending on all three lines, the channel count's included.
    auto headerValue = [this](const char* label, int value) {
        Memo1->Lines->Add(label + IntToStr(value) + "ビットです。 ");
    };
    headerValue("データサイズは、", nbit);
    headerValue("blockサイズは、", nblock);
    headerValue("チャンネル数は、", channel);

    const Outcome selection = InputSelectionOutcome(channel, nblock, nbit);
    if (selection == Outcome::Done) Button2->SetEnabled(true);
    return Report({selection});
}
