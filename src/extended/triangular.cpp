// The dense triangular sweeps of held factors, built for each vector
// target (solver/simd.h).  See triangular.h.
//
// The sweeps go four rows at a time: the rows' products with the unknowns
// found before the four (the forward sweep with U', the backward one with
// L') are summed side by side, then the four unknowns found one by one.
// Each row's products go to four partial sums by their position (a
// multiplication, then an addition: nothing fused), added up as
// (s0 + s1) + (s2 + s3), so every target makes the same operations in the
// same order, whatever its vectors' width.
#if ZEF_HAVE_HWY
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "extended/triangular.cpp"
#include "solver/simd_targets.h"
// clang-format off
#include <hwy/foreach_target.h>
#include <hwy/highway.h>
// clang-format on
#endif

#include <algorithm>
#include <cstddef>

#include "extended/triangular.h"

#if ZEF_HAVE_HWY
#include "solver/simd.h"
#endif

#ifndef ZEF_TRIANGULAR_ONCE
#define ZEF_TRIANGULAR_ONCE
namespace zef::extended {
namespace {

constexpr int kRows = 4;

// Both sweeps on v (the diagonal of U' held as its reciprocals), dots(rows, count, v, from, to, t)
// putting into t[r] the sum of rows[r][i] v[i] for i from `from` (a multiple of four) to `to`.
template <class Dots>
void sweeps(const double* a, std::size_t stride, int n, double* v, Dots dots) {
    const auto row = [&](int i) { return a + static_cast<std::size_t>(i) * stride; };
    const double* rows[kRows];
    double t[kRows];
    for (int b = 0; b < n; b += kRows) {
        const int count = std::min(kRows, n - b);
        for (int r = 0; r < count; ++r) rows[r] = row(b + r);
        dots(rows, count, v, 0, b, t);
        for (int r = 0; r < count; ++r) {
            const int i = b + r;
            double x = v[i] - t[r];
            for (int k = b; k < i; ++k) x = x - rows[r][k] * v[k];
            v[i] = x * rows[r][i];
        }
    }
    for (int b = (n - 1) / kRows * kRows; b >= 0; b -= kRows) {
        const int count = std::min(kRows, n - b);
        for (int r = 0; r < count; ++r) rows[r] = row(b + r);
        dots(rows, count, v, b + kRows, n, t);
        for (int r = count - 1; r >= 0; --r) {
            const int i = b + r;
            double x = v[i] - t[r];
            for (int m = i + 1; m < b + count; ++m) x = x - rows[r][m] * v[m];
            v[i] = x;
        }
    }
}

// The four partial sums of each row added up, with the products past the
// last whole four, from `from` on, added to them first.
inline void finish(double (*s)[kRows], const double* const* rows, int count, const double* v,
                   int from, int to, double* t) {
    for (int r = 0; r < count; ++r) {
        for (int i = from; i < to; ++i) s[r][i - from] = s[r][i - from] + rows[r][i] * v[i];
        t[r] = (s[r][0] + s[r][1]) + (s[r][2] + s[r][3]);
    }
}

}  // namespace
}  // namespace zef::extended
#endif

#if ZEF_HAVE_HWY
HWY_BEFORE_NAMESPACE();
namespace zef::extended::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

inline void Dots(const double* const* rows, int count, const double* v, int from, int to,
                 double* t) {
    using D = hn::CappedTag<double, kRows>;
    const D d;
    using V = hn::Vec<D>;
    constexpr int N = static_cast<int>(hn::MaxLanes(D()));
    constexpr int K = kRows / N;
    V acc[kRows][K];
    for (int r = 0; r < kRows; ++r)
        for (int k = 0; k < K; ++k) acc[r][k] = hn::Zero(d);
    // Rows missing from a last short group repeat the first, unread.
    const double* p[kRows];
    for (int r = 0; r < kRows; ++r) p[r] = rows[r < count ? r : 0];
    int i = from;
    for (; i + kRows <= to; i += kRows)
        for (int k = 0; k < K; ++k) {
            const V x = hn::LoadU(d, v + i + k * N);
            for (int r = 0; r < kRows; ++r)
                acc[r][k] = hn::Add(acc[r][k], hn::Mul(hn::LoadU(d, p[r] + i + k * N), x));
        }
    alignas(64) double s[kRows][kRows];
    for (int r = 0; r < kRows; ++r)
        for (int k = 0; k < K; ++k) hn::Store(acc[r][k], d, &s[r][k * N]);
    finish(s, rows, count, v, i, to, t);
}

void Sweeps(const double* a, std::size_t stride, int n, double* v) {
    sweeps(a, stride, n, v,
           [](const double* const* rows, int count, const double* w, int from, int to, double* t) {
               Dots(rows, count, w, from, to, t);
           });
}

}  // namespace zef::extended::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
#endif

#if !ZEF_HAVE_HWY || HWY_ONCE
namespace zef::extended {

namespace detail {

void held_sweeps(const double* a, std::size_t stride, int n, double* v) {
#if ZEF_HAVE_HWY
    static constexpr void (*kFor[])(const double*, std::size_t, int,
                                    double*) = {ZEF_SIMD_TABLE(Sweeps)};
    kFor[solver::simd::chosen()](a, stride, n, v);
#else
    sweeps(a, stride, n, v,
           [](const double* const* rows, int count, const double* w, int from, int to, double* t) {
               double s[kRows][kRows] = {};
               int i = from;
               for (; i + kRows <= to; i += kRows)
                   for (int r = 0; r < count; ++r)
                       for (int k = 0; k < kRows; ++k)
                           s[r][k] = s[r][k] + rows[r][i + k] * w[i + k];
               finish(s, rows, count, w, i, to, t);
           });
#endif
}

}  // namespace detail

void HeldFactors::resize(int unknowns) {
    n = unknowns;
    stride = (static_cast<std::size_t>(n) + 7) / 8 * 8;
    a.assign(stride * static_cast<std::size_t>(n), 0.0);
    in.assign(static_cast<std::size_t>(n), 0);
    out.assign(static_cast<std::size_t>(n), 0);
    scale.assign(static_cast<std::size_t>(n), 1.0);
    work.assign(static_cast<std::size_t>(n), 0.0);
}

void HeldFactors::solve(double* b) {
    for (std::size_t l = 0; l < work.size(); ++l) work[l] = b[in[l]];
    detail::held_sweeps(a.data(), stride, n, work.data());
    for (std::size_t k = 0; k < work.size(); ++k) b[out[k]] = work[k] / scale[k];
}

}  // namespace zef::extended
#endif
