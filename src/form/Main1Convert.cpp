// The conversion driver shared by both conversions, and the two conversion buttons.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "conv/OutputHeader.h"
#include "form/Main1.h"
#include "run/ConversionKind.h"
#include "run/InputFormat.h"
#include "run/OutputName.h"
#include "run/OutputTarget.h"
#include "vcl/Windows.h"
#include "wav/HeaderReader.h"

struct TForm1::RunPlan {
    int inSampleBytes = 0;
    int framesPerBlock = 0;
    int read_size0 = 0;
    int64_t claimedBytes = -1;   // what the header promised, -1 for nothing
    int64_t bytesLeft = 0;       // the sample bytes there are to read
    int64_t bytesToConvert = 0;  // of those, what the length limit lets through
};

namespace {

// Unknown for a stream: as much as it brings.
constexpr int64_t kUnknownLength = INT64_MAX / 2;

// The bytes from the first sample byte to the end of the input as it is now, or
// kUnknownLength for a stream; -1 when the file cannot say.
int64_t BytesAfter(int fd, int64_t start) {
    if (fd < 0) return kUnknownLength;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    return std::max<int64_t>(0, info.st_size - start);
}

// How many times a file that took the output name after the question is asked about.
constexpr int kPlaceTries = 3;

bool AskToReplace() {
    return vcl::Application->MessageBox(kReplaceQuestionText, kReplaceQuestionCaption,
                                        vcl::MB_YESNO) == vcl::IDYES;
}

}  // namespace

StepResult TForm1::PlanRun(const ConversionKind& kind, int64_t available, int32_t frameLimit,
                           RunPlan& plan) const {
    const Outcome verdict =
        ConversionRefusal(kind.FourChannel(), dataChunkFound, channel, nblock, nbit);
    if (verdict != Outcome::Done) return {verdict};
    plan.inSampleBytes = InputSampleBytes(channel, nblock, nbit);

    wav::Header sizes;
    sizes.dataSize = dataSize;
    sizes.ds64DataSize = ds64DataSize;
    plan.bytesLeft = wav::SampleDataBytes(sizes, available);
    if (ds64DataSize && dataSize == 0xFFFFFFFFu)
        plan.claimedBytes = static_cast<int64_t>(*ds64DataSize);
    else if (dataSize != 0 && dataSize != 0xFFFFFFFFu)
        plan.claimedBytes = dataSize;

    plan.framesPerBlock = kBlockOutputBytes / (channel * 4);
    plan.read_size0 = plan.framesPerBlock * channel * plan.inSampleBytes;
    // The limit is tested after whole blocks: the run ends after the first block that
    // takes the frames written past it.
    plan.bytesToConvert = plan.bytesLeft;
    if (frameLimit > 0)
        plan.bytesToConvert = std::min<int64_t>(
            plan.bytesLeft,
            (static_cast<int64_t>(frameLimit) / plan.framesPerBlock + 1) * plan.read_size0);
    const int64_t outputBytes = kind.OutputBytes(plan.bytesToConvert, plan.inSampleBytes, channel);
    if (outputBytes > static_cast<int64_t>(conv::kMaxDataBytes)) {
        if (available != kUnknownLength) return {Outcome::OutputTooLarge};
        // A stream of unknown length is converted as far as a WAV file can describe.
        const int64_t perBlock = kind.OutputBytes(plan.read_size0, plan.inSampleBytes, channel);
        plan.bytesToConvert =
            static_cast<int64_t>(conv::kMaxDataBytes) / perBlock * plan.read_size0;
        plan.bytesLeft = plan.bytesToConvert;
    }
    return {};
}

StepResult TForm1::Preflight(bool fourChannel, const std::string& output) {
    conv::FourChannelOptions options;
    const ConversionKind kind =
        fourChannel ? ConversionKind::FourChannels(options) : ConversionKind::SameChannels();
    float seconds = limitSeconds;
    const int32_t frameLimit = LimitFrames(seconds);
    int64_t available = kUnknownLength;
    if (!inputStream) {
        struct stat info {};
        if (::stat(OpenDialog1->FileName().c_str(), &info) != 0)
            return {Outcome::HeaderNotOpened, errno};
        available = std::max<int64_t>(0, info.st_size - sampleDataStart);
    }
    RunPlan plan;
    if (const StepResult refused = PlanRun(kind, available, frameLimit, plan); !refused.Ok())
        return refused;
    if (outputStreamFd >= 0 || inputStream) return {};
    // Of what the output step judges, only the input under the name refuses the run itself.
    const OutputNameJudgement judged =
        JudgeOutputName(output, IdOfName(OpenDialog1->FileName()), NameJudged::WhenChosen);
    if (judged.outcome == Outcome::OutputIsInput) return {Outcome::OutputIsInput};
    return {};
}

StepResult TForm1::RunConversion(const ConversionKind& kind) {
    ProgressBar1->SetPosition(0);
    lastRun = ConversionStats{};
    // A file-size limit is a write error like a full disk, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);

    // Page-aligned: the kernel copies blocks to and from it markedly faster than from a
    // buffer that starts a few bytes into a page.
    const std::unique_ptr<uint8_t, decltype(&std::free)> workBuffer(
        static_cast<uint8_t*>(std::aligned_alloc(4096, kind.BufferBytes())), &std::free);
    if (!workBuffer) return Report({Outcome::NoMemory, errno});
    if (const StepResult header = ReadWavHeader(1); !header.Ok()) return header;

    // Everything that can refuse the run does so before anything is written.
    auto refuse = [&](StepResult result) {
        CloseInput();
        return Report(result);
    };
    RunPlan plan;
    const int64_t available = BytesAfter(inFd, sampleDataStart);
    if (available < 0) return refuse({Outcome::ReadFailed, errno});
    if (const StepResult refused = PlanRun(kind, available, limitFrames, plan); !refused.Ok())
        return refuse(refused);

    const int16_t outChannels = kind.OutChannels(channel);
    lastRun.freq = freq;
    lastRun.outChannels = outChannels;
    lastRun.claimedBytes = plan.claimedBytes;
    lastRun.availableBytes = inFd >= 0 ? available : -1;
    lastRun.plannedBytes = plan.bytesToConvert;

    std::unique_ptr<OutputTarget> output;
    if (outputStreamFd >= 0) {
        // A pipe cannot be rewritten: the header states what the run plans to write.
        const int64_t planned = kind.OutputBytes(plan.bytesToConvert, plan.inSampleBytes, channel);
        auto stream = std::make_unique<OutputStream>(outputStreamFd);
        const StepResult begun =
            stream->Begin(conv::OutputWavHeader(outChannels, freq, static_cast<uint32_t>(planned)));
        if (!begun.Ok()) return refuse(begun);
        output = std::move(stream);
    } else {
        auto file = std::make_unique<OutputFile>();
        if (const StepResult created = CreateOutput(*file, outChannels); !created.Ok())
            return refuse(created);
        output = std::move(file);
    }
    outFd = -1;

    int64_t dataBytes = 0;
    uint32_t validDataBytes = 0;
    auto fail = [&](StepResult result) {
        output->Restore(validDataBytes);
        output.reset();
        return refuse(result);
    };

    Memo1->Lines->Add("read_size0= " + vcl::IntToStr(plan.read_size0));

    const int64_t bytesLeft = plan.bytesLeft;
    int64_t bytesRead = 0;
    while (bytesLeft > 0) {
        const auto wanted =
            static_cast<size_t>(std::min<int64_t>(plan.read_size0, bytesLeft - bytesRead));
        const ssize_t blockBytes =
            inputSource_->ReadAt(sampleDataStart + bytesRead, workBuffer.get(), wanted);
        if (blockBytes < 0) return fail({Outcome::ReadFailed, errno});
        bytesRead += blockBytes;
        lastRun.bytesRead = bytesRead;

        const size_t outBytes = kind.Expand(workBuffer.get(), static_cast<size_t>(blockBytes),
                                            plan.inSampleBytes, channel);
        if (outBytes > 0) {
            if (const StepResult put = output->Append(workBuffer.get(), outBytes); !put.Ok())
                return fail(put);
            dataBytes += static_cast<int64_t>(outBytes);
            if (const StepResult sized = output->SetDataBytes(static_cast<uint32_t>(dataBytes));
                !sized.Ok())
                return fail(sized);
            validDataBytes = static_cast<uint32_t>(dataBytes);
            lastRun.framesWritten = dataBytes / (4 * outChannels);
        }

        ProgressBar1->SetPosition(static_cast<int>(static_cast<double>(bytesRead) /
                                                   static_cast<double>(bytesLeft) * 100));
        if (bytesRead >= bytesLeft) break;
        if (static_cast<size_t>(blockBytes) != wanted) {
            lastRun.inputEndedEarly = bytesRead < plan.bytesToConvert;
            break;
        }
        if (limitFrames > 0 && lastRun.framesWritten > limitFrames) break;
        if (stopRequest != nullptr && *stopRequest != 0) {
            const StepResult finished = output->Finish();
            CloseInput();
            return Report(finished.Ok() ? StepResult{Outcome::Interrupted} : finished);
        }
    }

    ProgressBar1->SetPosition(100);
    CloseInput();
    const StepResult finished = output->Finish();
    if (!finished.Ok()) return Report(finished);
    return Report({Outcome::Converted});
}

StepResult TForm1::CreateOutput(OutputFile& file, int16_t outChannels) {
    const std::string name = SaveDialog1->FileName();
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
    if (const StepResult created = file.Create(name, conv::OutputWavHeader(outChannels, freq, 0));
        !created.Ok())
        return created;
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
