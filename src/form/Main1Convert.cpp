// The conversion driver shared by both conversions, and the two conversion buttons.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "form/Main1.h"
#include "run/ConversionKind.h"
#include "run/FileLimits.h"
#include "run/OutputName.h"
#include "run/OutputTarget.h"
#include "run/RunBlocks.h"
#include "run/RunPlan.h"
#include "vcl/Windows.h"

namespace {

// How many times a file that took the output name after the question is asked about.
constexpr int kPlaceTries = 3;

bool AskToReplace() {
    return vcl::Application->MessageBox(kReplaceQuestionText, kReplaceQuestionCaption,
                                        vcl::MB_YESNO) == vcl::IDYES;
}

}  // namespace

StreamFacts TForm1::Facts() const {
    return {Format(), dataChunkFound, dataSize, ds64DataSize, sampleDataStart};
}

StepResult TForm1::Preflight(bool fourChannel, const std::string& output) {
    conv::FourChannelOptions options;
    const ConversionKind kind =
        fourChannel ? ConversionKind::FourChannels(options) : ConversionKind::SameChannels();
    float seconds = limitSeconds;
    const int64_t frameLimit = LimitFrames(seconds);
    int64_t available = kUnknownLength;
    if (!inputStream) {
        struct stat info {};
        if (::stat(OpenDialog1->FileName().c_str(), &info) != 0)
            return {Outcome::HeaderNotOpened, errno};
        available = std::max<int64_t>(0, info.st_size - sampleDataStart);
    }
    RunPlan plan;
    if (const StepResult refused =
            PlanRun(kind, Facts(), available, frameLimit, plan, longOutputs, Sink());
        !refused.Ok())
        return refused;
    if (outputStreamFd >= 0 || inputStream) return {};
    // Of what the output step judges, only the input under the name refuses the run itself.
    const OutputNameJudgement judged =
        JudgeOutputName(output, IdOfName(OpenDialog1->FileName()), NameJudged::WhenChosen);
    if (judged.outcome == Outcome::OutputIsInput) return {Outcome::OutputIsInput};
    return PlannedFileFits(plan, output);
}

StepResult TForm1::PlannedFileFits(const RunPlan& plan, const std::string& output) const {
    if (!plan.lengthKnown) return {};
    return CheckFileSizeLimits(
        output, plan.layout->HeaderBytes() + static_cast<uint64_t>(plan.PlannedDataBytes()));
}

StepResult TForm1::RunConversion(const ConversionKind& kind) {
    ProgressBar1->SetPosition(0);
    lastRun = ConversionStats{};
    const WorkBuffer workBuffer(kind.BufferBytes());
    if (!workBuffer) return Report({Outcome::NoMemory, errno});
    if (const StepResult header = ReadWavHeader(1); !header.Ok()) return header;

    // Everything that can refuse the run does so before anything is written.
    auto end = [&](StepResult result) {
        CloseInput();
        return Report(result);
    };
    RunPlan plan;
    const int64_t available = BytesAfter(inFd, sampleDataStart);
    if (available < 0) return end({Outcome::ReadFailed, errno});
    if (const StepResult refused =
            PlanRun(kind, Facts(), available, limitFrames64, plan, longOutputs, Sink());
        !refused.Ok())
        return end(refused);
    lastRun = PlannedStats(plan, inFd >= 0 ? available : -1);
    lastTags = keepTags ? CopyTagChunks(*inputSource_, tagChunks_) : CopiedTags{};
    lastTagsLeftOut = false;

    std::unique_ptr<OutputTarget> output;
    if (const StepResult opened = OpenOutput(plan, output); !opened.Ok()) return end(opened);
    // The output's descriptor belongs to its target, which closes it on every exit; the
    // field keeps the form's name for it and says that the form holds none.
    outFd = -1;

    Memo1->Lines->Add("read_size0= " + vcl::IntToStr(plan.read_size0));
    RunHooks hooks;
    hooks.progress = [this](int percent) { ProgressBar1->SetPosition(percent); };
    hooks.stopRequest = stopRequest;
    hooks.stats = &lastRun;
    hooks.readAhead = readAhead && !inputStream;
    const StepResult ended = RunBlocks(*inputSource_, *output, plan, workBuffer, hooks);
    lastTagsLeftOut = output->ClosingChunksLeftOut();
    lastRun.existingKept = output->KeptExistingFile();
    output.reset();  // drops a replacement that did not take the name
    return end(ended);
}

StepResult TForm1::OpenOutput(const RunPlan& plan, std::unique_ptr<OutputTarget>& output) {
    if (outputStreamFd >= 0) {
        // A pipe cannot be rewritten: the header states what the run plans to write, or
        // says "to the end" where the layout does.
        const auto planned = static_cast<uint64_t>(plan.PlannedDataBytes());
        auto stream = std::make_unique<OutputStream>(outputStreamFd, stopRequest);
        stream->SetClosingChunks(lastTags.bytes);
        const StepResult begun = stream->Begin(*plan.layout, plan.format, planned,
                                               planned / (4 * plan.format.outChannels));
        lastRun.sizesToTheEnd = !plan.layout->StatesSizes(planned, 0);
        if (!begun.Ok()) return begun;
        output = std::move(stream);
        return {};
    }
    auto file = std::make_unique<OutputFile>();
    if (const StepResult created = CreateOutput(*file, plan); !created.Ok()) return created;
    file->SetClosingChunks(lastTags.bytes);
    output = std::move(file);
    return {};
}

StepResult TForm1::CreateOutput(OutputFile& file, const RunPlan& plan) {
    const std::string name = SaveDialog1->FileName();
    // Before any question: a run that cannot fit is refused whatever the answer.
    if (const StepResult fits = PlannedFileFits(plan, name); !fits.Ok()) return fits;
    const std::optional<FileId> input = IdOfOpenFile(inFd);
    std::optional<FileId> agreed;
    auto judge = [&]() -> StepResult {
        const OutputNameJudgement judged = JudgeOutputName(name, input, NameJudged::WhenCreated);
        agreed.reset();
        if (judged.outcome != Outcome::Done) return {judged.outcome};
        if (!judged.existing) return {};
        if (!AskToReplace()) return {Outcome::OutputKept};
        agreed = judged.existing;
        return {};
    };
    if (const StepResult judged = judge(); !judged.Ok()) return judged;
    if (const StepResult created = file.Create(name, *plan.layout, plan.format); !created.Ok())
        return created;
    if (syncOutputs) file.FlushWhenFinished();
    for (int tries = 1;; ++tries) {
        if (beforeOutputNamed) beforeOutputNamed();
        const StepResult placed = file.Place(agreed, input);
        if (placed.outcome != Outcome::OutputAppeared || tries == kPlaceTries) return placed;
        // A file took the name after the question: it gets a question of its own.
        if (const StepResult judged = judge(); !judged.Ok()) return judged;
    }
}

StepResult TForm1::ConvertToS32() { return RunConversion(ConversionKind::SameChannels()); }

StepResult TForm1::ConvertTo4chS32() {
    conv::FourChannelOptions options;
    options.zeroCh12 = CheckBox3->Checked();
    options.ch34Mode = ComboBox1->ItemIndex();
    return RunConversion(ConversionKind::FourChannels(options));
}

void TForm1::Button4Click(TObject* /*Sender*/) {
    ReadLengthLimit();
    ConvertTo4chS32();
    Button4->SetEnabled(false);
}

void TForm1::Button5Click(TObject* /*Sender*/) {
    ReadLengthLimit();
    ConvertToS32();
    // Deliberately (3) too: every conversion asks for the output to be chosen again.
    Button4->SetEnabled(false);
}
