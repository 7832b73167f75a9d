// WAV files built from bytes in the layouts a header can take, each with what the header
// reader makes of it: the lines it logs, whether it found the fmt and the data chunk, and
// where reading stopped. The wav suite reads them with the reader, the form's suite through
// the form's header step.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TestKit.h"

namespace kit {

using LogLines = std::vector<std::string>;

struct HeaderLayout {
    const char* name;
    Bytes file;
    bool fmtFound;
    LogLines lines;
    int64_t sampleStart;  // the first sample byte when data was found; else where reading stopped
    bool dataChunkFound;
    std::optional<uint32_t> dataSize;  // the data size field the reader keeps, where it matters
};

inline void PrintTo(const HeaderLayout& layout, std::ostream* os) { *os << layout.name; }

std::vector<HeaderLayout> HeaderLayouts();

// The parts of a file and of the log that the layouts share.
LogLines Join(std::initializer_list<LogLines> parts);
// The lines of an fmt chunk: its id, its size, then the five fields.
LogLines FmtLines(const char* size, const char* freq, const char* channel, const char* navg,
                  const char* nblock, const char* nbit);
// `id`, a size the reader only logs, "WAVE"; the chunks follow.
ByteWriter RiffStart(uint32_t size, const char* id = "RIFF");

}  // namespace kit
