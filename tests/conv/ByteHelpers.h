// Small helpers shared by the conversion tests: byte vectors, their printing, the paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TestKit.h"
#include "conv/S32Transform.h"

namespace conv_test {

using kit::Bytes;
using kit::Hex;
using kit::RandomBytes;

inline const char* PathName(conv::ExpandPath p) {
    switch (p) {
    case conv::ExpandPath::Scalar:
        return "Scalar";
    case conv::ExpandPath::Ssse3:
        return "Ssse3";
    case conv::ExpandPath::Avx2:
        return "Avx2";
    }
    return "?";
}

inline const conv::ExpandPath kAllPaths[] = {conv::ExpandPath::Scalar, conv::ExpandPath::Ssse3,
                                             conv::ExpandPath::Avx2};

}  // namespace conv_test
