// Whether the x86 vector paths (chosen at run time by CPU feature) are compiled in.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define CONV_X86_PATHS 1
#include <immintrin.h>
#else
#define CONV_X86_PATHS 0
#endif
