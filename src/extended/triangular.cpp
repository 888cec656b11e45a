// The dense triangular sweeps of held factors, built for each vector
// target (solver/simd.h).  See triangular.h.
//
// The sweeps go four rows at a time: the rows' products with the unknowns
// found before the four (the forward sweep with U', the backward one with
// L') are summed side by side, then the four unknowns found one by one.
// Each row's products go to four partial sums by their position (a
// multiplication, then an addition: nothing fused), added up as
// (s0 + s2) + (s1 + s3), so every target makes the same operations in the
// same order, whatever its vectors' width.  The rows and the unknowns are
// padded with zeros to a whole number of fours, so that no sum has a
// remainder to take one by one.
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
#include <cstdlib>
#include <new>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "extended/triangular.h"

#if ZEF_HAVE_HWY
#include "solver/simd.h"
#endif

#ifndef ZEF_TRIANGULAR_ONCE
#define ZEF_TRIANGULAR_ONCE
namespace zef::extended {
namespace {

constexpr int kRows = 4;

// Both sweeps on v (the diagonal of U' held as its reciprocals), dots(rows,
// v, from, to, t) putting into t[r] the sum of rows[r][i] v[i] for i from
// `from` to `to`, both multiples of four.  The four unknowns of a group are
// kept apart until the group is done, so that none is read back from v.
template <class Dots>
void sweeps(const double* a, std::size_t stride, int n, double* v, Dots dots) {
    const auto row = [&](int i) { return a + static_cast<std::size_t>(i) * stride; };
    const double* rows[kRows];
    double t[kRows], found[kRows];
    for (int b = 0; b < n; b += kRows) {
        const int count = std::min(kRows, n - b);
        for (int r = 0; r < kRows; ++r) rows[r] = row(b + std::min(r, count - 1));
        dots(rows, v, 0, b, t);
        for (int r = 0; r < count; ++r) {
            double x = v[b + r] - t[r];
            for (int k = 0; k < r; ++k) x = x - rows[r][b + k] * found[k];
            found[r] = x * rows[r][b + r];
        }
        for (int r = 0; r < count; ++r) v[b + r] = found[r];
    }
    const int end = (n + kRows - 1) / kRows * kRows;
    for (int b = end - kRows; b >= 0; b -= kRows) {
        const int count = std::min(kRows, n - b);
        for (int r = 0; r < kRows; ++r) rows[r] = row(b + std::min(r, count - 1));
        dots(rows, v, b + kRows, end, t);
        for (int r = count - 1; r >= 0; --r) {
            double x = v[b + r] - t[r];
            for (int m = r + 1; m < count; ++m) x = x - rows[r][b + m] * found[m];
            found[r] = x;
        }
        for (int r = 0; r < count; ++r) v[b + r] = found[r];
    }
}

}  // namespace
}  // namespace zef::extended
#endif

#if ZEF_HAVE_HWY
HWY_BEFORE_NAMESPACE();
namespace zef::extended::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

inline void Dots(const double* const* rows, const double* v, int from, int to, double* t) {
    using D = hn::CappedTag<double, kRows>;
    const D d;
    using V = hn::Vec<D>;
    constexpr int N = static_cast<int>(hn::MaxLanes(D()));
    constexpr int K = kRows / N;
    V acc[kRows][K];
    for (int r = 0; r < kRows; ++r)
        for (int k = 0; k < K; ++k) acc[r][k] = hn::Zero(d);
    for (int i = from; i < to; i += kRows)
        for (int k = 0; k < K; ++k) {
            const V x = hn::LoadU(d, v + i + k * N);
            for (int r = 0; r < kRows; ++r)
                acc[r][k] = hn::Add(acc[r][k], hn::Mul(hn::LoadU(d, rows[r] + i + k * N), x));
        }
    for (int r = 0; r < kRows; ++r) {
#if HWY_TARGET == HWY_SCALAR
        t[r] = (hn::GetLane(acc[r][0]) + hn::GetLane(acc[r][2])) +
               (hn::GetLane(acc[r][1]) + hn::GetLane(acc[r][3]));
#else
        if constexpr (N == 4) {
            const hn::Half<D> h;
            const auto pair = hn::Add(hn::LowerHalf(h, acc[r][0]), hn::UpperHalf(h, acc[r][0]));
            t[r] = hn::GetLane(hn::SumOfLanes(h, pair));
        } else {
            t[r] = hn::GetLane(hn::SumOfLanes(d, hn::Add(acc[r][0], acc[r][1])));
        }
#endif
    }
}

void Sweeps(const double* a, std::size_t stride, int n, double* v) {
    sweeps(a, stride, n, v,
           [](const double* const* rows, const double* w, int from, int to, double* t) {
               Dots(rows, w, from, to, t);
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
           [](const double* const* rows, const double* w, int from, int to, double* t) {
               for (int r = 0; r < kRows; ++r) {
                   double s[kRows] = {};
                   for (int i = from; i < to; i += kRows)
                       for (int k = 0; k < kRows; ++k) s[k] = s[k] + rows[r][i + k] * w[i + k];
                   t[r] = (s[0] + s[2]) + (s[1] + s[3]);
               }
           });
#endif
}

}  // namespace detail

HeldStore::~HeldStore() {
    std::free(base_);
}

void HeldStore::reserve(int sets, int n) {
    std::free(base_);
    base_ = nullptr;
    stride_ = (static_cast<std::size_t>(n) + 7) / 8 * 8;
    each_ = stride_ * static_cast<std::size_t>(n);
    constexpr std::size_t kLarge = std::size_t{2} << 20;  // a large page of x86-64
    const std::size_t bytes =
        (each_ * static_cast<std::size_t>(sets) * sizeof(double) + kLarge - 1) / kLarge * kLarge;
    base_ = static_cast<double*>(std::aligned_alloc(kLarge, bytes));
    if (base_ == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(base_, bytes, MADV_HUGEPAGE);  // advice only: small pages serve as well
#endif
    sets_ = sets;
}

void HeldFactors::resize(int unknowns, std::size_t row_stride, double* rows) {
    n = unknowns;
    stride = row_stride;
    a = rows;
    in.assign(static_cast<std::size_t>(n), 0);
    out.assign(static_cast<std::size_t>(n), 0);
    scale.assign(static_cast<std::size_t>(n), 1.0);
    work.assign(stride, 0.0);
}

void HeldFactors::solve(double* b) {
    for (std::size_t l = 0; l < in.size(); ++l) work[l] = b[in[l]];
    detail::held_sweeps(a, stride, n, work.data());
    for (std::size_t k = 0; k < out.size(); ++k) b[out[k]] = work[k] / scale[k];
}

}  // namespace zef::extended
#endif
