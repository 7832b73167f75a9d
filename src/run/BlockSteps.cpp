#include "run/BlockSteps.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

ConversionStats PlannedStats(const RunPlan& plan, int64_t availableBytes) {
    ConversionStats stats;
    stats.freq = plan.format.freq;
    stats.outChannels = plan.format.outChannels;
    stats.claimedBytes = plan.claimedBytes;
    stats.availableBytes = plan.ReadBytesOf(availableBytes);
    stats.plannedBytes = plan.BytesToConvert();
    if (plan.resampled) {
        stats.resampledFrom = plan.resampled->rate;
        stats.readFrameBytes = plan.kind.Input().Bytes();
    }
    return stats;
}

WorkBuffer::WorkBuffer(size_t bytes)
    : bytes_(static_cast<uint8_t*>(std::aligned_alloc(4096, (bytes + 4095) / 4096 * 4096)),
             &std::free),
      size_(bytes) {}

bool SeveralCpus() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) >= 2;
}

BlockReader::BlockReader(wav::ByteSource& source, const RunPlan& plan)
    : source_(source), plan_(plan), bytesToRead_(plan.BytesToConvert()) {}

Block BlockReader::Next(uint8_t* buffer) {
    const Block block = Read(buffer);
    Expand(block, buffer);
    return block;
}

void BlockReader::Expand(const Block& block, uint8_t* buffer) const {
    if (block.inBytes > 0) plan_.kind.Expand(buffer, block.inBytes);
}

Block BlockReader::Read(uint8_t* buffer) {
    Block block;
    block.wanted =
        static_cast<size_t>(std::min<int64_t>(plan_.blockReadBytes, bytesToRead_ - bytesRead_));
    const ssize_t got = source_.ReadAt(plan_.sampleDataStart + bytesRead_, buffer, block.wanted);
    if (got < 0) {
        block.error = errno;
        block.last = true;
        return block;
    }
    bytesRead_ += got;
    block.bytesRead = bytesRead_;
    block.inBytes = static_cast<size_t>(got);
    block.outBytes = static_cast<size_t>(plan_.kind.OutputBytes(got));
    dataBytes_ += block.outBytes;
    block.framesWritten = dataBytes_ / static_cast<uint64_t>(plan_.format.FrameBytes());
    block.shortRead = static_cast<size_t>(got) != block.wanted;
    block.last = bytesRead_ >= bytesToRead_ || block.shortRead;
    return block;
}

BlockWriter::BlockWriter(OutputTarget& target, const RunPlan& plan, const RunHooks& hooks,
                         ConversionStats& stats)
    : target_(target), plan_(plan), hooks_(hooks), stats_(stats) {}

std::optional<Result> BlockWriter::Put(const Block& block, const uint8_t* bytes) {
    if (block.error != 0) {
        const Result failed{Outcome::ReadFailed, block.error};
        return InterruptedCall(failed) ? Stop() : Fail(failed);
    }
    stats_.bytesRead = block.bytesRead;
    if (block.outBytes > 0) {
        const uint64_t dataBytes = dataBytes_ + block.outBytes;
        Result put = target_.Append(bytes, block.outBytes);
        if (put.Ok()) put = target_.SetDataBytes(dataBytes, block.framesWritten);
        if (!put.Ok()) {
            (void)Fail(put);
            return InterruptedCall(put) ? Stop() : put;
        }
        dataBytes_ = dataBytes;
        frames_ = block.framesWritten;
        stats_.framesWritten = static_cast<int64_t>(frames_);
    }
    if (hooks_.progress)
        hooks_.progress(static_cast<int>(static_cast<double>(block.bytesRead) /
                                         static_cast<double>(plan_.bytesLeft) * 100));
    if (block.last) {
        if (block.shortRead && block.bytesRead < plan_.bytesLeft)
            stats_.inputEndedEarly = block.bytesRead < plan_.BytesToConvert();
        return End();
    }
    if (hooks_.StopRequested()) return Stop();
    return std::nullopt;
}

Result BlockWriter::Fail(const Result& result) {
    target_.Restore(dataBytes_, frames_);
    return result;
}

// A stop that came while a call was blocked ends the run like one between blocks.
bool BlockWriter::InterruptedCall(const Result& result) const {
    return result.error == EINTR && hooks_.StopRequested();
}

Result BlockWriter::Stop() {
    const Result finished = target_.FinishStopped();
    return finished.Ok() ? Result{Outcome::Interrupted} : finished;
}

Result BlockWriter::End() {
    if (hooks_.progress) hooks_.progress(100);
    const Result finished = target_.Finish();
    return finished.Ok() ? Result{Outcome::Converted} : finished;
}
