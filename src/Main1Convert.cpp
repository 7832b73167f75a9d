// The conversion driver shared by both conversions, and the two conversion buttons.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "ConversionKind.h"
#include "InputFormat.h"
#include "Main1.h"
#include "Main1Io.h"
#include "conv/OutputHeader.h"
#include "vcl/Windows.h"
#include "wav/HeaderReader.h"

namespace {

// The bytes from the first sample byte to the end of the file as it is now.
int64_t BytesAfter(int fd, int64_t start) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    return std::max<int64_t>(0, info.st_size - start);
}

// Rewrites the RIFF and data sizes for `dataBytes` of samples and returns to the end of
// the samples, with the four seeks of the header update.
bool RewriteSizes(int fd, uint32_t dataBytes) {
    const auto riff = conv::LittleEndian32(dataBytes + conv::kRiffSizeOverhead);
    const auto data = conv::LittleEndian32(dataBytes);
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    return end >= 0 && ::lseek(fd, conv::kRiffSizeOffset, SEEK_SET) >= 0 &&
           WriteFully(fd, riff.data(), 4) &&
           ::lseek(fd, conv::kDataSizeOffset - conv::kRiffSizeOffset - 4, SEEK_CUR) >= 0 &&
           WriteFully(fd, data.data(), 4) && ::lseek(fd, end, SEEK_SET) >= 0;
}

// After a failed write or seek: back to the last block whose sizes are in the header, so
// that the file stays a valid WAV of the samples before.
void RestoreValidOutput(int fd, uint32_t validDataBytes) {
    const auto riff = conv::LittleEndian32(validDataBytes + conv::kRiffSizeOverhead);
    const auto data = conv::LittleEndian32(validDataBytes);
    (void)!::ftruncate(fd, conv::kOutputHeaderBytes + static_cast<off_t>(validDataBytes));
    (void)!::pwrite(fd, riff.data(), 4, conv::kRiffSizeOffset);
    (void)!::pwrite(fd, data.data(), 4, conv::kDataSizeOffset);
}

}  // namespace

StepResult TForm1::RunConversion(const ConversionKind& kind) {
    auto log = [this](const std::string& line) { Memo1->Lines->Add(line); };
    ProgressBar1->SetPosition(0);

    // Page-aligned: the kernel copies blocks to and from it markedly faster than from a
    // buffer that starts a few bytes into a page.
    const std::unique_ptr<uint8_t, decltype(&std::free)> workBuffer(
        static_cast<uint8_t*>(std::aligned_alloc(4096, kind.BufferBytes())), &std::free);
    if (!workBuffer) return Report({Outcome::NoMemory, errno});
    if (const StepResult header = ReadWavHeader(1); !header.Ok()) return header;

    // Everything that can refuse the run does so before the output is created or truncated.
    auto refuse = [&](StepResult result) {
        ::close(inFd);
        return Report(result);
    };
    const Outcome verdict =
        ConversionVerdict(kind.FourChannel(), dataChunkFound, channel, nblock, nbit);
    if (verdict != Outcome::Done) return refuse({verdict});
    const int inSampleBytes = InputSampleBytes(channel, nblock, nbit);

    const int64_t available = BytesAfter(inFd, sampleDataStart);
    if (available < 0) return refuse({Outcome::ReadFailed, errno});
    wav::Header sizes;
    sizes.dataSize = dataSize;
    sizes.ds64DataSize = ds64DataSize;
    const int64_t bytesLeft = wav::SampleDataBytes(sizes, available);
    const int framesPerBlock = kBlockOutputBytes / (channel * 4);
    const int read_size0 = framesPerBlock * channel * inSampleBytes;
    // The limit is tested after whole blocks: the run ends after the first block that
    // takes the frames written past it.
    int64_t bytesToConvert = bytesLeft;
    if (limitFrames > 0)
        bytesToConvert = std::min<int64_t>(
            bytesLeft, (static_cast<int64_t>(limitFrames) / framesPerBlock + 1) * read_size0);
    if (kind.OutputBytes(bytesToConvert, inSampleBytes, channel) >
        static_cast<int64_t>(conv::kMaxDataBytes))
        return refuse({Outcome::OutputTooLarge});

    const std::string outputName = SaveDialog1->FileName();
    if (NamesOpenFile(outputName, inFd)) return refuse({Outcome::OutputIsInput});
    if (vcl::FileExists(outputName) &&
        vcl::Application->MessageBox(kReplaceQuestionText, kReplaceQuestionCaption,
                                     vcl::MB_YESNO) != vcl::IDYES)
        return refuse({Outcome::OutputKept});

    outFd = ::open(outputName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_BINARY | O_CLOEXEC, 0666);
    if (outFd == -1) return refuse({Outcome::OutputNotOpened, errno});

    int64_t dataBytes = 0;
    uint32_t validDataBytes = 0;
    auto fail = [&](Outcome outcome) {
        const int error = errno;
        RestoreValidOutput(outFd, validDataBytes);
        ::close(outFd);
        return refuse({outcome, error});
    };
    const int16_t outChannels = kind.OutChannels(channel);
    const auto header = conv::OutputWavHeader(outChannels, freq, 0);
    if (!WriteFully(outFd, header.data(), header.size())) return fail(Outcome::WriteFailed);

    log("read_size0= " + vcl::IntToStr(read_size0));

    int64_t bytesRead = 0;
    while (bytesLeft > 0) {
        const auto wanted =
            static_cast<size_t>(std::min<int64_t>(read_size0, bytesLeft - bytesRead));
        const ssize_t blockBytes = ReadFully(inFd, workBuffer.get(), wanted);
        if (blockBytes < 0) return fail(Outcome::ReadFailed);
        bytesRead += blockBytes;

        const size_t outBytes =
            kind.Expand(workBuffer.get(), static_cast<size_t>(blockBytes), inSampleBytes, channel);
        if (outBytes > 0) {
            if (!WriteFully(outFd, workBuffer.get(), outBytes)) return fail(Outcome::WriteFailed);
            dataBytes += static_cast<int64_t>(outBytes);
            if (!RewriteSizes(outFd, static_cast<uint32_t>(dataBytes)))
                return fail(Outcome::SeekFailed);
            validDataBytes = static_cast<uint32_t>(dataBytes);
        }

        ProgressBar1->SetPosition(static_cast<int>(static_cast<double>(bytesRead) /
                                                   static_cast<double>(bytesLeft) * 100));
        if (bytesRead >= bytesLeft) break;
        if (static_cast<size_t>(blockBytes) != wanted) break;  // the file ended early
        const int64_t framesWritten = dataBytes / (4 * outChannels);
        if (limitFrames > 0 && framesWritten > limitFrames) break;
    }

    ProgressBar1->SetPosition(100);
    ::close(inFd);
    if (::close(outFd) != 0) return Report({Outcome::CloseFailed, errno});
    return Report({Outcome::Converted});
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
