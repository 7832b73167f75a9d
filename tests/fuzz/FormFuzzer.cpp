// libFuzzer target: the input bytes become a WAV file that the real form, on the scripted
// window system, takes through (1), (2) and both conversions, in every channel-3/4 mode with
// channels 1/2 kept and zeroed, with and without the length limit. After each click it checks
// what a user relies on: the input is unchanged, whatever stands under the output name is a
// valid WAV of whole frames whose sizes match its length, a success line has its file, no
// other file is left in the folder, and no handler lets an exception out. After each input
// no descriptor may be left open. A failed check aborts with one line on stderr, so that
// libFuzzer keeps the input.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "form/Main1.h"
#include "OutputWavCheck.h"
#include "vcl/Windows.h"
#include "vcl/scripted/ScriptedWindowSystem.h"

namespace {

const char* const kFinishedLine = "ファイル書き込み終了";
const char* const kInputName = "in.wav";
const char* const kOutputName = "out.wav";            // chosen through (2) when it is usable
const char* const kDefaultName = "in_32bit_4ch.wav";  // the form's own name otherwise

std::string g_dir;  // this process's private folder, emptied after every input

// One press of a conversion button and the settings it runs with.
struct Run {
    bool fourChannel = false;
    int ch34Item = 0;  // ComboBox1's item, four channels only
    bool zeroCh12 = false;
    bool limited = false;  // CheckBox1 with "1" second in Edit1

    std::string Name() const {
        std::string name = "(3b) Button5";
        if (fourChannel)
            name = "(3) Button4, ComboBox1 item " + std::to_string(ch34Item) + ", CheckBox3 " +
                   (zeroCh12 ? "on" : "off");
        return name + (limited ? ", limit 1 s" : ", no limit");
    }
};

std::vector<Run> EveryRun() {
    std::vector<Run> runs;
    for (bool limited : {false, true}) {
        runs.push_back({.fourChannel = false, .limited = limited});
        for (int item = 0; item < 4; ++item)
            for (bool zero : {false, true})
                runs.push_back(
                    {.fourChannel = true, .ch34Item = item, .zeroCh12 = zero, .limited = limited});
    }
    return runs;
}

class FormSession {
public:
    explicit FormSession(const Bytes& input) : input_(input) {
        vcl::Application->SetWindowSystem(&windows_);
        // Every question (delete the existing output?) is answered Yes.
        windows_.AnswerQuestionsWith(vcl::IDYES);
        form_ = std::make_unique<TForm1>(nullptr);
        windows_.Attach(*form_);
    }
    ~FormSession() {
        form_.reset();
        vcl::Application->SetWindowSystem(nullptr);
    }

    void ChooseInput() {
        windows_.QueueDialog(Path(kInputName));
        Click(*form_->Button1, "(1) Button1");
        CheckFolder("(1) Button1");
    }

    void Convert(const Run& run) {
        const std::string name = run.Name();
        if (form_->Button2->Enabled()) {
            windows_.QueueDialog(Path(kOutputName));
            Click(*form_->Button2, "(2) Button2 before " + name);
        }
        form_->CheckBox1->SetChecked(run.limited);
        form_->Edit1->SetText(run.limited ? "1" : "0");
        if (run.fourChannel) {
            form_->CheckBox3->SetChecked(run.zeroCh12);
            form_->ComboBox1->SetItemIndex(run.ch34Item);
            form_->ComboBox1->SetText(form_->ComboBox1->Items[run.ch34Item]);
        }
        vcl::TButton& button = run.fourChannel ? *form_->Button4 : *form_->Button5;
        if (!button.Enabled()) return;  // (3) needs an output chosen through (2)

        const std::string output = form_->SaveDialog1->FileName();
        const bool existedBefore = IsPresent(output);
        const Bytes before = existedBefore ? ReadWhole(output) : Bytes{};
        const size_t linesBefore = form_->Memo1->Lines->Lines().size();
        Click(button, name);

        CheckFolder(name);
        const auto& lines = form_->Memo1->Lines->Lines();
        const bool finished = lines.size() > linesBefore && lines.back() == kFinishedLine;
        const bool present = IsPresent(output);
        if (finished && !present) Fail(name + ": reported success, but " + output + " is gone");
        if (!present) return;
        const Bytes after = ReadWhole(output);
        if (!finished && existedBefore && after == before) return;  // left as it was
        const ExpectedOutput expected{
            .channels = static_cast<uint16_t>(run.fourChannel ? 4 : form_->channel),
            .rate = static_cast<uint32_t>(form_->freq)};
        const std::string problem = OutputWavProblem(after, expected);
        if (!problem.empty())
            Fail(name + (finished ? " (finished)" : " (stopped)") + ": " + output + ": " + problem);
    }

private:
    static std::string Path(const char* name) { return g_dir + "/" + name; }

    // Clicks as a user would; an exception that the handler lets out is a finding.
    void Click(vcl::TButton& button, const std::string& what) {
        const size_t boxesBefore = windows_.Boxes().size();
        windows_.Click(button);
        const auto& boxes = windows_.Boxes();
        for (size_t i = boxesBefore; i < boxes.size(); ++i)
            if (boxes[i].error) Fail(what + ": the handler let out an exception: " + boxes[i].text);
    }

    // The input is untouched and the folder holds no file but the input and the outputs.
    void CheckFolder(const std::string& what) const {
        if (ReadWhole(Path(kInputName)) != input_) Fail(what + ": the input file was changed");
        static const std::set<std::string> kExpected{kInputName, kOutputName, kDefaultName};
        for (const std::string& entry : FolderEntries(g_dir))
            if (kExpected.count(entry) == 0) Fail(what + ": left a file behind: " + entry);
    }

    const Bytes& input_;
    vcl::ScriptedWindowSystem windows_;
    std::unique_ptr<TForm1> form_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    g_dir = PrivateFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int descriptorsBefore = CountOpenDescriptors();
    const Bytes input(data, data + size);
    WriteWhole(g_dir + "/" + kInputName, input);
    {
        FormSession session(input);
        session.ChooseInput();
        for (const Run& run : EveryRun()) session.Convert(run);
    }
    RemoveEntries(g_dir);
    CheckNoDescriptorLeft(descriptorsBefore);
    return 0;
}
