// The targets the vector kernels are built for, included before Highway by
// every file that names them: AVX-512, AVX2, SSE4 and the portable one
// (Highway's EMU128, or its SCALAR with g++ before 12.3, where Highway
// holds EMU128 broken).  SSSE3, between the portable target and SSE4, is
// left out: every x86 processor of the last ten years has SSE4.
// Elsewhere than on x86 the portable target alone is built.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define HWY_COMPILE_ALL_ATTAINABLE
#define HWY_DISABLED_TARGETS HWY_SSSE3
#else
#define HWY_COMPILE_ONLY_EMU128
#endif
#include <hwy/detect_targets.h>

// A table of one kernel's code for each simd::Target, in its order, from
// the functions named F in the targets' namespaces (null where a target is
// not built; simd::chosen() never names one of those).
#if HWY_TARGETS & HWY_AVX3
#define ZEF_SIMD_AVX3(F) &N_AVX3::F
#else
#define ZEF_SIMD_AVX3(F) nullptr
#endif
#if HWY_TARGETS & HWY_AVX2
#define ZEF_SIMD_AVX2(F) &N_AVX2::F
#else
#define ZEF_SIMD_AVX2(F) nullptr
#endif
#if HWY_TARGETS & HWY_SSE4
#define ZEF_SIMD_SSE4(F) &N_SSE4::F
#else
#define ZEF_SIMD_SSE4(F) nullptr
#endif
#if HWY_TARGETS & HWY_EMU128
#define ZEF_SIMD_PORTABLE(F) &N_EMU128::F
#else
#define ZEF_SIMD_PORTABLE(F) &N_SCALAR::F
#endif
#define ZEF_SIMD_TABLE(F) ZEF_SIMD_AVX3(F), ZEF_SIMD_AVX2(F), ZEF_SIMD_SSE4(F), ZEF_SIMD_PORTABLE(F)
