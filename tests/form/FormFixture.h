// A form on the scripted window system, a scratch folder, and WAV files built from bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "form/Main1.h"
#include "TestKit.h"
#include "vcl/scripted/ScriptedWindowSystem.h"

using kit::Bytes;
using kit::ByteWriter;
using kit::FmtPayload;
using kit::Format;
using kit::PatternBytes;
using kit::PlainWav;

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
