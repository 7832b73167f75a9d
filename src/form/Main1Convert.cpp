// The conversion driver shared by both conversions, and the two conversion buttons.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "form/Main1.h"
#include "run/BlockPipeline.h"
#include "run/ConversionKind.h"
#include "run/FileIo.h"
#include "run/FileLimits.h"
#include "run/OutputName.h"
#include "run/OutputTarget.h"
#include "run/RunBlocks.h"
#include "run/RunPlan.h"
#include "run/TagCopy.h"
#include "vcl/Windows.h"
#include "wav/ByteSource.h"

namespace {

// How many times a file that took the output name after the question is asked about.
constexpr int kPlaceTries = 3;

// A read of a decoded input that failed in the decoder, after `seconds` were converted.
Result DecodingFailed(const std::string& words, double seconds) {
    char after[48];
    std::snprintf(after, sizeof after, "decoding failed after %.2f seconds: ", seconds);
    return {Outcome::ReadFailed, 0, after + words};
}

}  // namespace

StreamFacts TForm1::Facts() const {
    return {Format(), dataChunkFound, dataSize, ds64DataSize, sampleDataStart};
}

Result TForm1::PlanOnInput(int fd, DecodedInput* decoded, const ConversionKind& kind,
                           int64_t frameLimit, uint64_t tagBytes, RunPlan& plan,
                           int64_t& available) const {
    available = AvailableBytes(fd, decoded, sampleDataStart);
    if (available < 0) return {Outcome::ReadFailed, errno};
    return PlanRun(kind, Facts(), available, frameLimit, plan, commandLine.longOutputs, Sink(),
                   commandLine.outputShape, tagBytes);
}

Result TForm1::Preflight(bool fourChannel, const std::string& output) {
    conv::FourChannelOptions options;
    const ConversionKind kind =
        fourChannel ? ConversionKind::FourChannels(options) : ConversionKind::SameChannels();
    float seconds = limitSeconds;
    const int64_t frameLimit = LimitFrames(seconds);
    // The input as the run will open it, planned on as the run will.
    int fd = -1;
    std::shared_ptr<wav::ByteSource> source;
    std::shared_ptr<DecodedInput> decoded;
    if (!commandLine.inputStream) {
        const OpenedInput opened = OpenForReading(OpenDialog1->FileName());
        if (opened.fd < 0)
            return {opened.notRegular ? Outcome::InputNotRegular : Outcome::HeaderNotOpened,
                    opened.error};
        fd = opened.fd;
        if (const Result presented = PresentInput(fd, source, decoded); !presented.Ok()) {
            ::close(fd);
            return presented;
        }
    }
    RunPlan plan;
    int64_t available = 0;
    const uint64_t tagBytes = fd >= 0 ? KeptTagBytes(*source) : 0;
    const Result planned =
        PlanOnInput(fd, decoded.get(), kind, frameLimit, tagBytes, plan, available);
    source.reset();
    decoded.reset();
    if (fd >= 0) ::close(fd);
    if (!planned.Ok()) return planned;
    if (commandLine.outputStreamFd >= 0 || commandLine.inputStream) return {};
    // Of what the output step judges, only the input under the name refuses the run itself.
    const OutputNameJudgement judged =
        JudgeOutputName(output, IdOfName(OpenDialog1->FileName()), NameJudged::WhenChosen);
    if (judged.outcome == Outcome::OutputIsInput) return {Outcome::OutputIsInput};
    return PlannedFileFits(plan, output);
}

uint64_t TForm1::KeptTagBytes(wav::ByteSource& source) const {
    if (!commandLine.keepTags || tagChunks_.empty()) return 0;
    return CopyTagChunks(source, tagChunks_).bytes.size();
}

Result TForm1::PlannedFileFits(const RunPlan& plan, const std::string& output) const {
    if (!plan.lengthKnown) return {};
    return CheckFileSizeLimits(output, plan.PlannedFileBytes());
}

Result TForm1::RunConversion(const ConversionKind& kind) {
    ProgressBar1->SetPosition(0);
    lastRun = ConversionStats{};
    const WorkBuffer workBuffer(kind.BufferBytes());
    if (!workBuffer) return Report({Outcome::NoMemory, errno});
    if (const Result header = ReadWavHeader(1); !header.Ok()) return header;

    // Everything that can refuse the run does so before anything is written.
    auto end = [&](Result result) {
        CloseInput();
        return Report(result);
    };
    // The kept tags stand before the samples: the plan counts them.
    lastTags = commandLine.keepTags ? CopyTagChunks(*inputSource_, tagChunks_) : CopiedTags{};
    RunPlan plan;
    int64_t available = 0;
    if (const Result refused = PlanOnInput(inFd, decodedInput_.get(), kind, limitFrames64,
                                           lastTags.bytes.size(), plan, available);
        !refused.Ok())
        return end(refused);
    // A decoded input of unknown length counts as a stream does.
    lastRun = PlannedStats(plan, inFd >= 0 && available != kUnknownLength ? available : -1);

    std::unique_ptr<OutputTarget> output;
    if (const Result opened = OpenOutput(plan, output); !opened.Ok()) return end(opened);
    // The output's descriptor belongs to its target, which closes it on every exit; the
    // field keeps the form's name for it and says that the form holds none.
    outFd = -1;

    Memo1->Lines->Add("read_size0= " + vcl::IntToStr(plan.blockReadBytes));
    RunHooks hooks;
    hooks.progress = [this](int percent) { ProgressBar1->SetPosition(percent); };
    hooks.stopRequest = commandLine.stopRequest;
    hooks.stats = &lastRun;
    // Decoding costs CPU wherever the file lies: it pays on a thread of its own sooner.
    hooks.readAhead = !commandLine.inputStream &&
                      (decodedInput_ ? commandLine.readAheadDecoded && DecodedReadAheadPays(plan)
                                     : commandLine.readAhead && ReadAheadPays(plan, inFd));
    Result ended = RunBlocks(*inputSource_, *output, plan, workBuffer, hooks);
    if (ended.outcome == Outcome::ReadFailed && decodedInput_ &&
        !decodedInput_->DecoderError().empty())
        ended = DecodingFailed(decodedInput_->DecoderError(), lastRun.SecondsWritten());
    lastRun.existingKept = output->KeptExistingFile();
    output.reset();  // drops a replacement that did not take the name
    return end(ended);
}

Result TForm1::OpenOutput(const RunPlan& plan, std::unique_ptr<OutputTarget>& output) {
    if (commandLine.outputStreamFd >= 0) {
        // A pipe cannot be rewritten: the header states what the run plans to write, or
        // says "to the end" where the layout does.
        const auto planned = static_cast<uint64_t>(plan.PlannedDataBytes());
        auto stream =
            std::make_unique<OutputStream>(commandLine.outputStreamFd, commandLine.stopRequest);
        stream->SetLeadingChunks(lastTags.bytes);
        const Result begun =
            stream->Begin(*plan.layout, plan.format, planned,
                          planned / static_cast<uint64_t>(plan.format.FrameBytes()));
        lastRun.sizesToTheEnd = !plan.layout->StatesSizes(planned, plan.leadingChunkBytes);
        if (!begun.Ok()) return begun;
        output = std::move(stream);
        return {};
    }
    auto file = std::make_unique<OutputFile>();
    file->SetLeadingChunks(lastTags.bytes);
    if (const Result created = CreateOutput(*file, plan); !created.Ok()) return created;
    output = std::move(file);
    return {};
}

Result TForm1::CreateOutput(OutputFile& file, const RunPlan& plan) {
    const std::string name = SaveDialog1->FileName();
    // Before any question: a run that cannot fit is refused whatever the answer.
    if (const Result fits = PlannedFileFits(plan, name); !fits.Ok()) return fits;
    const std::optional<FileId> input = IdOfOpenFile(inFd);
    std::optional<FileId> agreed;
    auto judge = [&]() -> Result {
        const OutputNameJudgement judged = JudgeOutputName(name, input, NameJudged::WhenCreated);
        agreed.reset();
        if (judged.outcome != Outcome::Done) return {judged.outcome};
        if (!judged.existing) return {};
        if (!AskToReplace()) return {Outcome::OutputKept};
        agreed = judged.existing;
        return {};
    };
    if (const Result judged = judge(); !judged.Ok()) return judged;
    if (const Result created = file.Create(name, *plan.layout, plan.format); !created.Ok())
        return created;
    if (commandLine.syncOutputs) file.FlushWhenFinished();
    for (int tries = 1;; ++tries) {
        if (commandLine.beforeOutputNamed) commandLine.beforeOutputNamed();
        const Result placed = file.Place(agreed, input);
        if (placed.outcome != Outcome::OutputAppeared || tries == kPlaceTries) return placed;
        // A file took the name after the question: it gets a question of its own.
        if (const Result judged = judge(); !judged.Ok()) return judged;
    }
}

Result TForm1::ConvertToS32() { return RunConversion(ConversionKind::SameChannels()); }

Result TForm1::ConvertTo4chS32() {
    conv::FourChannelOptions options;
    options.zeroCh12 = CheckBox3->Checked();
    options.ch34Row = conv::Ch34RowOfItem(ComboBox1->ItemIndex());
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
