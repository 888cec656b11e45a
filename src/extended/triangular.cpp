// The dense triangular sweeps of held factors, built for each vector
// target (solver/simd.h).  See triangular.h.
//
// Each sweep goes by columns of the triangle it solves, four at a time:
// the four unknowns are found one by one, then their products taken from
// every entry still to be found, in whole vectors.  An entry meets its
// products one at a time, in the order of the unknowns, a multiplication
// then a subtraction (nothing fused), so every target makes the same
// operations in the same order, whatever its vectors' width.  Nothing is
// summed across a vector, and the entries the next four unknowns need are
// the first the update makes, so the next group can begin while the rest
// of the update is still being made.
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

constexpr int kGroup = 4;

// Both sweeps on v (U's diagonal held as its reciprocals).  The groups of
// unknowns are those from multiples of four; down(rows, y, v, from, to)
// takes v[i] -= rows[g][i] * y[g] for g = 0..3 from every i in [from, to)
// (both multiples of four), and up(rows, y, v, to) the same for g = 3..0
// over [0, to), the last vectors first.
template <class Down, class Up>
void sweeps(const double* a, std::size_t stride, int n, double* v, Down down, Up up) {
    const auto row = [&](int i) { return a + static_cast<std::size_t>(i) * stride; };
    const int end = (n + kGroup - 1) / kGroup * kGroup;
    const double* rows[kGroup];
    double y[kGroup];
    // U' y = v: unknown j, then its products with row j of U.
    for (int b = 0; b < n; b += kGroup) {
        const int count = std::min(kGroup, n - b);
        for (int r = 0; r < count; ++r) {
            rows[r] = row(b + r);
            double x = v[b + r];
            for (int k = 0; k < r; ++k) x = x - rows[k][b + r] * y[k];
            y[r] = x * rows[r][b + r];
            v[b + r] = y[r];
        }
        if (count == kGroup && b + kGroup < end) down(rows, y, v, b + kGroup, end);
    }
    // L' x = y, from the last unknown: unknown j, then its products with
    // row j of L.
    for (int b = end - kGroup; b >= 0; b -= kGroup) {
        const int count = std::min(kGroup, n - b);
        for (int r = 0; r < kGroup; ++r) rows[r] = row(b + std::min(r, count - 1));
        for (int r = count - 1; r >= 0; --r) {
            double x = v[b + r];
            for (int k = count - 1; k > r; --k) x = x - rows[k][b + r] * y[k];
            y[r] = x;
            v[b + r] = x;
        }
        for (int r = count; r < kGroup; ++r) y[r] = 0.0;
        if (b > 0) up(rows, y, v, b);
    }
}

}  // namespace
}  // namespace zef::extended
#endif

#if ZEF_HAVE_HWY
HWY_BEFORE_NAMESPACE();
namespace zef::extended::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::CappedTag<double, kGroup>;
using V = hn::Vec<D>;

inline void Down(const double* const* rows, const double* y, double* v, int from, int to) {
    const D d;
    const V y0 = hn::Set(d, y[0]), y1 = hn::Set(d, y[1]), y2 = hn::Set(d, y[2]),
            y3 = hn::Set(d, y[3]);
    for (int i = from; i < to; i += static_cast<int>(hn::Lanes(d))) {
        V x = hn::LoadU(d, v + i);
        x = hn::Sub(x, hn::Mul(hn::Load(d, rows[0] + i), y0));
        x = hn::Sub(x, hn::Mul(hn::Load(d, rows[1] + i), y1));
        x = hn::Sub(x, hn::Mul(hn::Load(d, rows[2] + i), y2));
        x = hn::Sub(x, hn::Mul(hn::Load(d, rows[3] + i), y3));
        hn::StoreU(x, d, v + i);
    }
}

inline void Up(const double* const* rows, const double* y, double* v, int to) {
    const D d;
    const int N = static_cast<int>(hn::Lanes(d));
    const V y0 = hn::Set(d, y[0]), y1 = hn::Set(d, y[1]), y2 = hn::Set(d, y[2]),
            y3 = hn::Set(d, y[3]);
    for (int i = to - N; i >= 0; i -= N) {
        V x = hn::LoadU(d, v + i);
        x = hn::Sub(x, hn::Mul(hn::Load(d, rows[3] + i), y3));
        x = hn::Sub(x, hn::Mul(hn::Load(d, rows[2] + i), y2));
        x = hn::Sub(x, hn::Mul(hn::Load(d, rows[1] + i), y1));
        x = hn::Sub(x, hn::Mul(hn::Load(d, rows[0] + i), y0));
        hn::StoreU(x, d, v + i);
    }
}

void Sweeps(const double* a, std::size_t stride, int n, double* v) {
    sweeps(a, stride, n, v, Down, Up);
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
    sweeps(
        a, stride, n, v,
        [](const double* const* rows, const double* y, double* w, int from, int to) {
            for (int i = from; i < to; ++i)
                for (int g = 0; g < kGroup; ++g) w[i] = w[i] - rows[g][i] * y[g];
        },
        [](const double* const* rows, const double* y, double* w, int to) {
            for (int i = to - 1; i >= 0; --i)
                for (int g = kGroup - 1; g >= 0; --g) w[i] = w[i] - rows[g][i] * y[g];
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
