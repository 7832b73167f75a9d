// Small helpers shared by the conversion tests: byte vectors, their printing, the paths.
#pragma once

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "conv/S32Transform.h"

namespace conv_test {

using Bytes = std::vector<uint8_t>;

inline std::string Hex(const uint8_t* p, size_t n) {
    std::ostringstream s;
    for (size_t i = 0; i < n; ++i) {
        static const char* digits = "0123456789ABCDEF";
        if (i) s << ' ';
        s << digits[p[i] >> 4] << digits[p[i] & 15];
    }
    return s.str();
}

inline std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }

inline Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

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
