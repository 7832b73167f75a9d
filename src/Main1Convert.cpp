// The conversion driver shared by both conversions, and the two conversion buttons.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Main1.h"
#include "Main1Io.h"
#include "conv/FourChannelTransform.h"
#include "conv/OutputHeader.h"
#include "conv/S32Transform.h"
#include "vcl/Windows.h"

using vcl::IntToStr;

// What differs between the same-channel and the four-channel conversion.
struct ConversionKind {
    bool fourChannel = false;
    conv::FourChannelOptions options;  // four channels only, read at the start of the run

    int16_t OutChannels(int16_t inChannels) const { return fourChannel ? 4 : inChannels; }
    // The buffer holds one block's output; four-channel input is always stereo.
    size_t BufferBytes() const { return fourChannel ? 524288 : 262144; }
    // Output bytes for `bytes` of sample data read in blocks of whole samples (pairs of
    // samples for four channels); a trailing partial unit is dropped.
    int64_t OutputBytes(int64_t bytes, int inSampleBytes) const {
        const int64_t samples = bytes / inSampleBytes;
        return fourChannel ? samples / 2 * 16 : samples * 4;
    }
};

namespace {

constexpr int kBlockOutputBytes = 262144;  // output of one block per input channel pair

const char* const kWriteError = "出力ファイルの書き込みに失敗しました。エラー";
const char* const kSeekError = "出力ファイルのシークに失敗しました。エラー";

// The sample data to convert: the data chunk's size when it fits the file, otherwise
// everything from the first sample byte to the end of the file as it is now.
int64_t SampleBytes(int fd, uint32_t dataSizeField) {
    struct stat info {};
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0 || ::fstat(fd, &info) != 0) return -1;
    const int64_t remaining = std::max<int64_t>(0, info.st_size - here);
    if (dataSizeField == 0 || dataSizeField == 0xFFFFFFFFu || dataSizeField > remaining)
        return remaining;
    return dataSizeField;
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

bool TForm1::RunConversion(const ConversionKind& kind) {
    auto log = [this](const std::string& line) { Memo1->Lines->Add(line); };
    ProgressBar1->SetPosition(0);

    // Page-aligned: the kernel copies blocks to and from it markedly faster than from a
    // buffer that starts a few bytes into a page.
    const std::unique_ptr<uint8_t, decltype(&std::free)> workBuffer(
        static_cast<uint8_t*>(std::aligned_alloc(4096, kind.BufferBytes())), &std::free);
    if (!workBuffer) {
        log("メモリーの確保に失敗しました。エラー");
        return false;
    }
    if (!ReadWavHeader(1)) return false;

    // Everything that can refuse the run does so before the output is created or truncated.
    auto refuse = [&](const std::string& line) {
        ::close(inFd);
        log(line);
        return false;
    };
    if (!dataChunkFound) return refuse("データチャンクが見つかりません。エラー");
    if (channel < 1) return refuse("チャンネル数が正しくありません。エラー");
    int inSampleBytes = 0;
    if (nbit == 24 && nblock / channel == 3)
        inSampleBytes = 3;
    else if (nbit == 16 && nblock / channel == 2)
        inSampleBytes = 2;
    else
        return refuse("16ビットか3バイト24ビットのサンプルしか変換できません。エラー");
    if (kind.fourChannel && channel != 2)
        return refuse("4ch変換はステレオ（2チャンネル）の入力しか選べません。エラー");

    const int64_t bytesLeft = SampleBytes(inFd, dataSize);
    if (bytesLeft < 0) return refuse("入力ファイルの読み込みに失敗しました。エラー");
    const int framesPerBlock = kBlockOutputBytes / (channel * 4);
    const int read_size0 = framesPerBlock * channel * inSampleBytes;
    // The limit is tested after whole blocks: the run ends after the first block that
    // takes the frames written past it.
    int64_t bytesToConvert = bytesLeft;
    if (limitFrames > 0)
        bytesToConvert = std::min<int64_t>(
            bytesLeft, (static_cast<int64_t>(limitFrames) / framesPerBlock + 1) * read_size0);
    if (kind.OutputBytes(bytesToConvert, inSampleBytes) > static_cast<int64_t>(conv::kMaxDataBytes))
        return refuse("出力ファイルが4GBを超えるため変換できません。エラー");

    const std::string outputName = SaveDialog1->FileName();
    if (NamesOpenFile(outputName, inFd))
        return refuse("出力ファイルが入力ファイルと同じです。エラー");
    if (vcl::FileExists(outputName) &&
        vcl::Application->MessageBox(
            "既に同一名のファイルが存在します。そのファイルを削除しますか？", "確認",
            vcl::MB_YESNO) != vcl::IDYES)
        return refuse("出力ファイルを残すため、変換を中止しました。エラー");

    outFd = ::open(outputName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_BINARY | O_CLOEXEC, 0666);
    if (outFd == -1) return refuse("出力ファイルのオープンに失敗しました。エラー");

    int64_t samplesWritten = 0;
    uint32_t validDataBytes = 0;
    auto fail = [&](const std::string& line) {
        RestoreValidOutput(outFd, validDataBytes);
        ::close(outFd);
        return refuse(line);
    };
    const int16_t outChannels = kind.OutChannels(channel);
    const auto header = conv::OutputWavHeader(outChannels, freq, 0);
    if (!WriteFully(outFd, header.data(), header.size())) return fail(kWriteError);

    log("read_size0= " + IntToStr(read_size0));

    int64_t bytesRead = 0;
    while (bytesLeft > 0) {
        const auto wanted =
            static_cast<size_t>(std::min<int64_t>(read_size0, bytesLeft - bytesRead));
        const ssize_t blockBytes = ReadFully(inFd, workBuffer.get(), wanted);
        if (blockBytes < 0) return fail("入力ファイルの読み込みに失敗しました。エラー");
        bytesRead += blockBytes;

        const size_t samples = static_cast<size_t>(blockBytes) / inSampleBytes;
        size_t outBytes = 0;
        if (kind.fourChannel) {
            const size_t frames = samples / 2;
            conv::ExpandTo4ch(workBuffer.get(), frames, inSampleBytes, kind.options);
            samplesWritten += static_cast<int64_t>(frames) * 4;
            outBytes = frames * 16;
        } else {
            // Whole frames only: a trailing partial frame is dropped like a partial sample.
            const size_t wholeSamples = samples / static_cast<size_t>(channel) * channel;
            conv::ExpandToS32(workBuffer.get(), wholeSamples, inSampleBytes);
            samplesWritten += static_cast<int64_t>(wholeSamples);
            outBytes = wholeSamples * 4;
        }
        if (outBytes > 0) {
            if (!WriteFully(outFd, workBuffer.get(), outBytes)) return fail(kWriteError);
            const auto dataBytes = static_cast<uint32_t>(samplesWritten * 4);
            if (!RewriteSizes(outFd, dataBytes)) return fail(kSeekError);
            validDataBytes = dataBytes;
        }

        ProgressBar1->SetPosition(static_cast<int>(static_cast<double>(bytesRead) /
                                                   static_cast<double>(bytesLeft) * 100));
        if (bytesRead >= bytesLeft) break;
        if (static_cast<size_t>(blockBytes) != wanted) break;  // the file ended early
        if (limitFrames > 0 && samplesWritten / outChannels > limitFrames) break;
    }

    ProgressBar1->SetPosition(100);
    ::close(inFd);
    if (::close(outFd) != 0) {
        log("出力ファイルのクローズに失敗しました。エラー");
        return false;
    }
    log("ファイル書き込み終了");
    return true;
}

bool TForm1::ConvertToS32() { return RunConversion(ConversionKind{}); }

bool TForm1::ConvertTo4chS32() {
    ConversionKind kind{.fourChannel = true};
    kind.options.zeroCh12 = CheckBox3->Checked();
    kind.options.ch34Mode = ComboBox1->ItemIndex();
    return RunConversion(kind);
}

void TForm1::Button4Click(TObject* /*Sender*/) {
    ReadLengthLimit();
    ConvertTo4chS32();
    Button4->SetEnabled(false);
}

void TForm1::Button5Click(TObject* /*Sender*/) {
    ReadLengthLimit();
    ConvertToS32();
    Button4->SetEnabled(false);
}
