#include "FormFixture.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "vcl/Windows.h"

Bytes FmtPayload(const Format& f) {
    return ByteWriter{}
        .U16(f.tag)
        .U16(f.channels)
        .U32(f.rate)
        .U32(f.rate * f.Align())
        .U16(f.Align())
        .U16(f.bits)
        .bytes;
}

Bytes PlainWav(const Format& f, const Bytes& samples) {
    return ByteWriter{}
        .Id("RIFF")
        .U32(static_cast<uint32_t>(36 + samples.size()))
        .Id("WAVE")
        .Id("fmt ")
        .U32(16)
        .Raw(FmtPayload(f))
        .Id("data")
        .U32(static_cast<uint32_t>(samples.size()))
        .Raw(samples)
        .bytes;
}

Bytes PatternBytes(size_t count, uint32_t seed) {
    Bytes bytes(count);
    uint32_t x = seed * 2654435761u + 12345;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

std::vector<std::string> Lines(const TForm1& form) { return form.Memo1->Lines->Lines(); }

void FormTest::SetUp() {
    vcl::Application->SetWindowSystem(&windows);
    form = new TForm1(nullptr);
    windows.Attach(*form);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A folder of its own for every run, so that runs side by side (two builds' suites on
    // one machine) never share one; mode 0755 as a plain mkdir would make it.
    std::string pattern = (std::filesystem::temp_directory_path() / "s32conv-form-").string() +
                          info->test_suite_name() + "-" + info->name() + "-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << "mkdtemp " << pattern;
    ::chmod(pattern.c_str(), 0755);
    dir_ = pattern;
}

void FormTest::TearDown() {
    delete form;
    vcl::Application->SetWindowSystem(nullptr);
    std::filesystem::permissions(dir_, std::filesystem::perms::all);
    std::filesystem::remove_all(dir_);
}

std::string FormTest::Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

Bytes FormTest::Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void FormTest::ChooseInput(const std::string& path) {
    windows.QueueDialog(path);
    windows.Click(*form->Button1);
}

void FormTest::ChooseOutput(const std::string& path) {
    windows.QueueDialog(path);
    windows.Click(*form->Button2);
}
