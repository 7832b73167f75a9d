#include "run/OutputShape.h"

#include <algorithm>

namespace {

constexpr int32_t kFamilies[] = {44100, 48000};

// Whether `rate` is `base` times a power of two.
bool OfFamily(int32_t rate, int32_t base) {
    if (rate <= 0) return false;
    int64_t r = base;
    while (r < rate) r *= 2;
    while (r > rate && r % 2 == 0) r /= 2;
    return r == rate;
}

// The highest rate of `base`'s family at most `hz`; 0 when none is a whole number of Hz.
int32_t HighestAtMost(int32_t base, int32_t hz) {
    int64_t r = base;
    while (r * 2 <= hz) r *= 2;
    while (r > hz && r % 2 == 0) r /= 2;
    return r <= hz ? static_cast<int32_t>(r) : 0;
}

}  // namespace

int32_t OutputRate(const OutputShape& shape, int32_t inRate) {
    switch (shape.rate) {
    case OutputShape::Rate::Input:
        return inRate;
    case OutputShape::Rate::Exactly:
        return shape.hz;
    case OutputShape::Rate::AtMost:
        break;
    }
    if (inRate <= shape.hz) return inRate;
    for (const int32_t base : kFamilies)
        if (OfFamily(inRate, base))
            if (const int32_t rate = HighestAtMost(base, shape.hz)) return rate;
    int32_t best = 0;
    for (const int32_t base : kFamilies) best = std::max(best, HighestAtMost(base, shape.hz));
    return best > 0 ? best : shape.hz;
}
