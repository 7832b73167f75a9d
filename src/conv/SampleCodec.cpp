#include "conv/SampleCodec.h"

#include <cmath>

namespace conv {

double Sample24ToReal(const uint8_t* src) {
    // The three bytes become the upper bytes of a 32-bit word; as a signed value that is the
    // sample times 256, and 2^-16 brings it to the 16-bit scale. Both steps are exact.
    const uint32_t word =
        (uint32_t{src[0]} << 8) | (uint32_t{src[1]} << 16) | (uint32_t{src[2]} << 24);
    return static_cast<double>(static_cast<int32_t>(word)) * (1.0 / 65536.0);
}

int32_t RealToSample32(uint8_t* dst, double x) {
    double y = x * 65536.0;
    double rounded = 0.0;
    if (std::isnan(y)) {
        rounded = 0.0;
    } else if (!(y < 0.0)) {  // -0.0 lands here as well
        if (y > 2147483647.0) y = 2147483647.0;
        // y + 0.5 truncated, without forming the inexact sum: the fractional part y - trunc(y)
        // is exact for every double, so comparing it with 0.5 decides the rounding.
        const double whole = std::trunc(y);
        rounded = (y - whole >= 0.5) ? whole + 1.0 : whole;
    } else {
        if (y < -2147483648.0) y = -2147483648.0;
        const double whole = std::trunc(y);
        rounded = (y - whole <= -0.5) ? whole - 1.0 : whole;
    }
    // The clamps keep `rounded` within [-2^31, 2^31 - 1]: a clamped bound is whole already.
    const int32_t value = static_cast<int32_t>(rounded);
    const auto bits = static_cast<uint32_t>(value);
    dst[0] = static_cast<uint8_t>(bits);
    dst[1] = static_cast<uint8_t>(bits >> 8);
    dst[2] = static_cast<uint8_t>(bits >> 16);
    dst[3] = static_cast<uint8_t>(bits >> 24);
    return value;
}

}  // namespace conv
