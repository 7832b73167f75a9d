// A form on the scripted window system, a scratch folder, and WAV files built from bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Main1.h"
#include "vcl/scripted/ScriptedWindowSystem.h"

using Bytes = std::vector<uint8_t>;

// Appends values in little-endian order and ids as their four bytes.
struct ByteWriter {
    Bytes bytes;
    ByteWriter& Id(const char* id) {
        bytes.insert(bytes.end(), id, id + 4);
        return *this;
    }
    ByteWriter& U16(uint16_t v) {
        bytes.push_back(v & 0xFF);
        bytes.push_back(v >> 8);
        return *this;
    }
    ByteWriter& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back((v >> (8 * i)) & 0xFF);
        return *this;
    }
    ByteWriter& Raw(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    ByteWriter& Zeros(size_t count) {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
};

struct Format {
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint16_t blockAlign = 0;  // 0: channels * bytes per sample
    uint16_t tag = 1;
    uint16_t Align() const {
        return blockAlign != 0 ? blockAlign : static_cast<uint16_t>(channels * ((bits + 7) / 8));
    }
};

// The 16 bytes of a PCM fmt payload.
Bytes FmtPayload(const Format& f);
// "RIFF", size, "WAVE", "fmt " 16, the payload, "data", size, then the samples.
Bytes PlainWav(const Format& f, const Bytes& samples);
// `count` bytes of a repeating, non-trivial pattern.
Bytes PatternBytes(size_t count, uint32_t seed = 1);

std::vector<std::string> Lines(const TForm1& form);

class FormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Write(const std::string& name, const Bytes& bytes) const;
    Bytes Read(const std::string& path) const;

    // Clicks (1) with the open dialog answered by `path`.
    void ChooseInput(const std::string& path);
    // Clicks (2) with the save dialog answered by `path`.
    void ChooseOutput(const std::string& path);

    vcl::ScriptedWindowSystem windows;
    TForm1* form = nullptr;
    std::filesystem::path dir_;
};
