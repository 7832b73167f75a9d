// Reading and logging the RIFF header of the input.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "form/Main1.h"
#include "run/FileIo.h"
#include "run/RunPlan.h"
#include "wav/HeaderReader.h"
#include "wav/TagChunks.h"

void TForm1::ResetStreamFields() {
    freq = 0;
    channel = 0;
    navg = 0;
    nblock = 0;
    nbit = 0;
    dataSize = 0;
    std::memset(fmtRecord, 0, sizeof fmtRecord);
    dataChunkFound = false;
    sampleDataStart = 0;
    ds64DataSize.reset();
    subFormat.reset();
    inputDecoded = false;
    tagChunks_.clear();
}

Result TForm1::PresentInput(int fd, std::shared_ptr<wav::ByteSource>& source,
                            std::shared_ptr<DecodedInput>& decoded) const {
    decoded.reset();
    if (commandLine.decoder) {
        InputDecoder::Opened opened =
            commandLine.decoder->Open(fd, OpenDialog1->FileName(), commandLine.keepTags);
        if (!opened.input && !opened.refusal.empty())
            return {Outcome::DecoderRefused, 0, std::move(opened.refusal)};
        decoded = std::move(opened.input);
    }
    if (decoded)
        source = decoded;
    else
        source = std::make_shared<wav::FileSource>(fd);
    return {};
}

int64_t TForm1::AvailableBytes(int fd, DecodedInput* decoded, int64_t start) {
    if (!decoded) return BytesAfter(fd, start);
    if (!decoded->LengthKnown()) return kUnknownLength;
    return std::max<int64_t>(0, decoded->LengthUpTo(INT64_MAX) - start);
}

Result TForm1::ReadWavHeader(int keepOpen) {
    if (commandLine.inputStream) {
        inFd = -1;  // the stream's descriptor is not the form's to close
        inputSource_ = commandLine.inputStream;
        decodedInput_.reset();
        // A stop ends a read that waits for a writer who has stalled.
        inputSource_->SetStopRequest(commandLine.stopRequest);
    } else {
        const OpenedInput opened = OpenForReading(OpenDialog1->FileName());
        inFd = opened.fd;
        if (inFd == -1)
            return Report({opened.notRegular ? Outcome::InputNotRegular : Outcome::HeaderNotOpened,
                           opened.error});
        if (Result presented = PresentInput(inFd, inputSource_, decodedInput_); !presented.Ok()) {
            CloseInput();
            ResetStreamFields();
            return Report(std::move(presented));
        }
    }

    const wav::Header header = wav::ReadHeader(*inputSource_);
    for (const std::string& line : header.lines) Memo1->Lines->Add(line);

    // Whatever this file does not deliver shows as zero, not as the previous file's.
    ResetStreamFields();
    freq = header.sampleRate;
    channel = header.channels;
    navg = header.avgBytesPerSec;
    nblock = header.blockAlign;
    nbit = header.bitsPerSample;
    std::copy(std::begin(header.fmtRecord), std::end(header.fmtRecord), fmtRecord);
    dataSize = header.dataSize;
    dataChunkFound = header.dataChunkFound;
    sampleDataStart = header.sampleStart;
    ds64DataSize = header.ds64DataSize;
    subFormat = header.subFormat;
    inputDecoded = decodedInput_ != nullptr;
    // A stream's bytes after its samples cannot be read back: only its tags before them (a
    // decoded input of unknown length is read as one). Found at (1) too, where the
    // pre-flight plans the output's size with them.
    if (commandLine.keepTags) {
        const int64_t available =
            inFd >= 0 ? AvailableBytes(inFd, decodedInput_.get(), header.sampleStart) : -1;
        tagChunks_ = wav::FindTagChunks(*inputSource_, header,
                                        available == kUnknownLength ? -1 : available);
    }

    if (!header.fmtFound) {
        CloseInput();  // whatever keepOpen says
        return Report({Outcome::FmtNotFound});
    }
    // A presentation's samples are not where they stand in the file.
    if (keepOpen == 1 && inFd >= 0 && !decodedInput_)
        ::lseek(inFd, header.sampleStart, SEEK_SET);
    else if (keepOpen != 1)
        CloseInput();
    return Report({Outcome::Done});
}

SampleFormat TForm1::Format() const {
    // The format tag is the first field of the fmt payload.
    const auto formatTag = static_cast<uint16_t>(fmtRecord[0] | (fmtRecord[1] << 8));
    return {formatTag, subFormat, freq, channel, nblock, nbit, inputDecoded};
}

void TForm1::CloseInput() {
    // The presentation reads the file until it goes.
    inputSource_.reset();
    decodedInput_.reset();
    if (inFd >= 0) ::close(inFd);
}
