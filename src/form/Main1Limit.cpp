// Turning the length-limit controls into a frame limit: the one place that reads them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "form/LengthLimit.h"
#include "form/Main1.h"

float LengthLimitSeconds(const std::string& text) {
    const float seconds = vcl::ToSingle(vcl::StrToFloat(text));
    return seconds >= 1.0f ? seconds : 1.0f;  // NaN too
}

void TForm1::ReadLengthLimit() {
    if (!CheckBox1->Checked()) {
        limitFrames = limitFrames64 = -1;
        return;
    }
    limitFrames64 = LimitFrames(limitSeconds);
    // The 32-bit field holds what it can; the conversion stops at the 64-bit count.
    limitFrames = static_cast<int32_t>(std::clamp<int64_t>(limitFrames64, INT32_MIN, INT32_MAX));
    Memo1->Lines->Add("先頭からの長さ　およそ" + vcl::FloatToStr(limitSeconds));
}

int64_t TForm1::LimitFrames(float& seconds) const {
    if (!CheckBox1->Checked()) return -1;
    seconds = LengthLimitSeconds(Edit1->Text());
    // Whole seconds times the rate, in 64 bits; the seconds are capped first (at 31 years)
    // so that the product cannot overflow.
    const auto wholeSeconds =
        static_cast<int64_t>(std::min(std::trunc(static_cast<double>(seconds)), 1e9));
    return wholeSeconds * freq;
}
