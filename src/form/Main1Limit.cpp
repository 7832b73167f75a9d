// Turning the length-limit controls into a frame limit.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "form/Main1.h"

void TForm1::ReadLengthLimit() {
    if (!CheckBox1->Checked()) {
        limitFrames = -1;
        return;
    }
    limitFrames = LimitFrames(limitSeconds);
    Memo1->Lines->Add("先頭からの長さ　およそ" + vcl::FloatToStr(limitSeconds));
}

int32_t TForm1::LimitFrames(float& seconds) const {
    if (!CheckBox1->Checked()) return -1;
    seconds = vcl::ToSingle(vcl::StrToFloat(Edit1->Text()));
    if (!(seconds >= 1.0f)) seconds = 1.0f;

    // Whole seconds times the rate, in 64 bits and held within the 32-bit range; the
    // seconds are capped first so that the product cannot overflow either.
    const auto wholeSeconds =
        static_cast<int64_t>(std::min(std::trunc(static_cast<double>(seconds)), 1e9));
    const int64_t frames = wholeSeconds * freq;
    return static_cast<int32_t>(std::clamp<int64_t>(frames, INT32_MIN, INT32_MAX));
}
