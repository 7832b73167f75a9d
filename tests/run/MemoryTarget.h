// An output target that keeps what a run gives it in memory: the bytes appended and the
// sizes the header was last made to state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "TestKit.h"
#include "run/OutputTarget.h"

namespace run_test {

class MemoryTarget : public OutputTarget {
public:
    kit::Bytes data;
    uint64_t dataBytes = 0, frames = 0;
    Result Append(const uint8_t* bytes, size_t count) override {
        data.insert(data.end(), bytes, bytes + count);
        return {};
    }
    Result SetDataBytes(uint64_t bytes, uint64_t frameCount) override {
        dataBytes = bytes;
        frames = frameCount;
        return {};
    }
    void Restore(uint64_t, uint64_t) override {}
    Result Finish() override { return {}; }
};

}  // namespace run_test
