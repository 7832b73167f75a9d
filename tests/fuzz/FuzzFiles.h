// The file and descriptor helpers of the fuzz targets. Any failure of the system calls here
// is a finding too: it aborts with one line on stderr.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Prints "s32conv_fuzz: <what>" to stderr and aborts.
[[noreturn]] void Fail(const std::string& what);

bool IsPresent(const std::string& path);  // anything at all under the name
Bytes ReadWhole(const std::string& path);
void WriteWhole(const std::string& path, const Bytes& bytes);

// The names in `dir`, without "." and "..".
std::vector<std::string> FolderEntries(const std::string& dir);
// Unlinks every entry of `dir` (the folder holds plain files only).
void RemoveEntries(const std::string& dir);

// The entries of /proc/self/fd.
int CountOpenDescriptors();
// Fails unless as many descriptors are open as `before`, the count before the input.
void CheckNoDescriptorLeft(int before);

// A folder of this process's own below TMPDIR (or /tmp), made on the first call and removed
// with the files in it when the process ends.
const std::string& PrivateFolder();
