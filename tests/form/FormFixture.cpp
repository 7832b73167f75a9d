#include "FormFixture.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "vcl/Windows.h"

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
