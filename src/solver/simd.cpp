// The choice of the vector target: what the processor has, read with
// CPUID as Highway's own dispatch reads it (zef1 does not link Highway's
// library, which Debian ships only as a shared one, so that it can still
// be a static program), and what ZEF_SIMD asks for.
#include "solver/simd.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#if ZEF_HAVE_HWY
#include "solver/simd_targets.h"
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace zef::solver::simd {

namespace {

constexpr const char* kNames[kTargets] = {"avx512", "avx2", "sse4", "portable"};

// Whether the build has the target's code.
constexpr bool built(Target t) {
#if ZEF_HAVE_HWY
    switch (t) {
        case kAvx512: return (HWY_TARGETS & HWY_AVX3) != 0;
        case kAvx2: return (HWY_TARGETS & HWY_AVX2) != 0;
        case kSse4: return (HWY_TARGETS & HWY_SSE4) != 0;
        default: return true;
    }
#else
    return t == kPortable;
#endif
}

#if defined(__x86_64__) || defined(__i386__)
// The features each target's code is compiled for, and the registers'
// state saved by the system (XCR0) for AVX and AVX-512.
bool runs(Target t) {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const unsigned c1 = c;
    auto has = [](unsigned reg, int bit) { return ((reg >> bit) & 1u) != 0; };
    // SSE3, PCLMUL, SSSE3, SSE4.1, SSE4.2, AES.
    const bool sse4 =
        has(c1, 0) && has(c1, 1) && has(c1, 9) && has(c1, 19) && has(c1, 20) && has(c1, 25);
    if (t == kSse4) return sse4;
    if (!sse4 || !has(c1, 27) || !has(c1, 28) || !has(c1, 12) || !has(c1, 29)) return false;
    unsigned xlo, xhi;
    __asm__("xgetbv" : "=a"(xlo), "=d"(xhi) : "c"(0));
    if ((xlo & 0x6u) != 0x6u) return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    const unsigned b7 = b;
    if (!__get_cpuid(0x80000001u, &a, &b, &c, &d)) return false;
    // AVX2, BMI, BMI2, LZCNT (with AVX, FMA, F16C above).
    const bool avx2 = has(b7, 5) && has(b7, 3) && has(b7, 8) && has(c, 5);
    if (t == kAvx2) return avx2;
    // AVX-512 F, DQ, BW, VL, and the mask and upper registers' state.
    return avx2 && has(b7, 16) && has(b7, 17) && has(b7, 30) && has(b7, 31) &&
           (xlo & 0xe0u) == 0xe0u;
}
#else
bool runs(Target) {
    return false;
}
#endif

bool usable(Target t) {
    return built(t) && (t == kPortable || runs(t));
}

std::atomic<int> in_use{-1};

}  // namespace

const char* name(Target t) {
    return kNames[t];
}

std::vector<Target> available() {
    std::vector<Target> out;
    for (int t = 0; t < kTargets; ++t)
        if (usable(static_cast<Target>(t))) out.push_back(static_cast<Target>(t));
    return out;
}

std::string choose(std::string_view want) {
    const std::vector<Target> here = available();
    if (want.empty()) {
        in_use = here.front();
        return "";
    }
    std::string runs_here;
    for (Target t : here) runs_here += std::string(runs_here.empty() ? "" : ", ") + kNames[t];
    const std::string asked = "ZEF_SIMD=" + std::string(want);
    for (int t = 0; t < kTargets; ++t) {
        if (want != kNames[t]) continue;
        if (!usable(static_cast<Target>(t)))
            return asked + ": not available " +
                   (built(static_cast<Target>(t)) ? "on this processor" : "in this build") +
                   " (available: " + runs_here + ")";
        in_use = t;
        return "";
    }
    return asked +
           ": not a vector target (avx512, avx2, sse4 or portable; available: " + runs_here + ")";
}

std::string choose_from_environment() {
    const char* const v = std::getenv("ZEF_SIMD");
    return choose(v == nullptr ? "" : v);
}

Target chosen() {
    int t = in_use.load(std::memory_order_relaxed);
    if (t < 0) {
        const std::string why = choose_from_environment();
        if (!why.empty()) {
            std::fprintf(stderr, "zef1: %s\n", why.c_str());
            std::exit(64);
        }
        t = in_use.load();
    }
    return static_cast<Target>(t);
}

}  // namespace zef::solver::simd
