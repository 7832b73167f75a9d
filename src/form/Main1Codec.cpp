// The sample codec as methods of the form.
#include "conv/SampleCodec.h"
#include "form/Main1.h"

double TForm1::Sample24ToReal(const uint8_t* src) { return conv::Sample24ToReal(src); }

int32_t TForm1::RealToSample32(uint8_t* dst, double x) { return conv::RealToSample32(dst, x); }
