#include "conv/S32Transform.h"

#include "conv/Dispatch.h"
#include "conv/InputWidths.h"
#include "conv/Kernels.h"

namespace conv {

bool ExpandToS32Reference(uint8_t* buffer, size_t samples, int inSampleBytes) {
    if (inSampleBytes == 3) {
        for (size_t w = samples; w >= 1; --w) {
            buffer[4 * w - 1] = buffer[3 * w - 1];
            buffer[4 * w - 2] = buffer[3 * w - 2];
            buffer[4 * w - 3] = buffer[3 * w - 3];
            buffer[4 * w - 4] = 0;
        }
    } else if (inSampleBytes == 2) {
        for (size_t w = samples; w >= 1; --w) {
            buffer[4 * w - 1] = buffer[2 * w - 1];
            buffer[4 * w - 2] = buffer[2 * w - 2];
            buffer[4 * w - 3] = 0;
            buffer[4 * w - 4] = 0;
        }
    } else if (inSampleBytes != 4) {
        return false;
    }
    return true;
}

bool ExpandToS32Using(const KernelSet& set, uint8_t* buffer, size_t samples, int inSampleBytes) {
    if (!TakesInputSampleBytes(inSampleBytes)) return false;
    // 32-bit samples are their own output: their bytes stay where they are.
    if (inSampleBytes == 4) return true;
    for (const KernelSet* s = &set; s != nullptr; s = s->narrower)
        samples = (inSampleBytes == 3 ? s->s32From24 : s->s32From16)(buffer, samples);
    return true;
}

bool ExpandToS32(uint8_t* buffer, size_t samples, int inSampleBytes) {
    return ExpandToS32Using(BestKernelSet(), buffer, samples, inSampleBytes);
}

}  // namespace conv
