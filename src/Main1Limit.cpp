// Turning the length-limit controls into a frame limit.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Main1.h"

void TForm1::ReadLengthLimit() {
    if (!CheckBox1->Checked()) {
        limitFrames = -1;
        return;
    }
    limitSeconds = vcl::ToSingle(vcl::StrToFloat(Edit1->Text()));
    if (!(limitSeconds >= 1.0f)) limitSeconds = 1.0f;
    Memo1->Lines->Add("先頭からの長さ　およそ" + vcl::FloatToStr(limitSeconds));

    // Whole seconds times the rate, in 64 bits and held within the 32-bit range; the
    // seconds are capped first so that the product cannot overflow either.
    const auto wholeSeconds =
        static_cast<int64_t>(std::min(std::trunc(static_cast<double>(limitSeconds)), 1e9));
    const int64_t frames = wholeSeconds * freq;
    limitFrames = static_cast<int32_t>(std::clamp<int64_t>(frames, INT32_MIN, INT32_MAX));
}
