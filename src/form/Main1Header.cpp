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
    tagChunks_.clear();
}

Result TForm1::ReadWavHeader(int keepOpen) {
    if (commandLine.inputStream) {
        inFd = -1;  // the stream's descriptor is not the form's to close
        inputSource_ = commandLine.inputStream;
        // A stop ends a read that waits for a writer who has stalled.
        inputSource_->SetStopRequest(commandLine.stopRequest);
    } else {
        const OpenedInput opened = OpenForReading(OpenDialog1->FileName());
        inFd = opened.fd;
        if (inFd == -1)
            return Report({opened.notRegular ? Outcome::InputNotRegular : Outcome::HeaderNotOpened,
                           opened.error});
        inputSource_ = std::make_shared<wav::FileSource>(inFd);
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
    // A stream's bytes after its samples cannot be read back: only its tags before them.
    // Found at (1) too, where the pre-flight plans the output's size with them.
    if (commandLine.keepTags)
        tagChunks_ = wav::FindTagChunks(*inputSource_, header,
                                        inFd >= 0 ? BytesAfter(inFd, header.sampleStart) : -1);

    if (!header.fmtFound) {
        CloseInput();  // whatever keepOpen says
        return Report({Outcome::FmtNotFound});
    }
    if (keepOpen == 1 && inFd >= 0)
        ::lseek(inFd, header.sampleStart, SEEK_SET);
    else if (keepOpen != 1)
        CloseInput();
    return Report({Outcome::Done});
}

SampleFormat TForm1::Format() const {
    // The format tag is the first field of the fmt payload.
    const auto formatTag = static_cast<uint16_t>(fmtRecord[0] | (fmtRecord[1] << 8));
    return {formatTag, subFormat, freq, channel, nblock, nbit};
}

void TForm1::CloseInput() {
    if (inFd >= 0) ::close(inFd);
    inputSource_.reset();
}
