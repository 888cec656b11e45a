// The steady-state solver's vector kernels, built for each vector target
// (solver/simd.h): the search for a node with no path to a boundary node
// and the Gauss-Jordan inversion of the conductance matrix.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "solver/inversion.cpp"
#include "solver/simd_targets.h"
// clang-format off
#include <hwy/foreach_target.h>
#include <hwy/highway.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

#include "solver/kernels.h"

HWY_BEFORE_NAMESPACE();
namespace zef::solver::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using model::Model;

// The first non-boundary node that no chain of non-zero couplings joins to a
// boundary node, or 0.  Such a node makes the matrix singular.
//
// Which nodes are reached does not depend on the order they are reached
// in: sweeps up and down the nodes take each reached node once and mark
// every node its column couples it to, a whole column at a time, until a
// sweep takes none.  Each node reached is linked to the node whose column
// reached it first (-1 for a grounded node), in from.
INTEGER FloatingNode(const Model& m, const bool* grounded, std::int32_t* from) {
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const int N = static_cast<int>(hn::Lanes(d));
    const int n = m.NACT;
    // All bits where reached: a column is taken a vector at a time.
    alignas(64) std::int32_t reached[model::MXNODE];
    bool taken[model::MXNODE];
    for (int i = 0; i < n; ++i) {
        reached[i] = grounded[i + 1] ? -1 : 0;
        from[i] = -1;
        taken[i] = false;
    }
    auto take = [&](int i) {
        taken[i] = true;
        const REAL* const col = &m.AMAT(1, i + 1);
        int j = 0;
        auto link = [&](int r) {
            if (reached[r] == 0 && col[r] != 0.0f) {
                reached[r] = -1;
                from[r] = i;
            }
        };
        for (; j + N <= n; j += N) {
            const auto nz = hn::Not(hn::Eq(hn::LoadU(d, col + j), hn::Zero(d)));
            const auto bits = hn::BitCast(di, hn::VecFromMask(d, nz));
            const auto was = hn::Load(di, reached + j);
            if (!hn::AllTrue(di, hn::Eq(hn::Or(was, bits), was)))
                for (int r = j; r < j + N; ++r) link(r);
        }
        for (; j < n; ++j) link(j);
    };
    for (bool more = true; more;) {
        more = false;
        for (int i = 0; i < n; ++i)
            if (reached[i] && !taken[i]) {
                take(i);
                more = true;
            }
        for (int i = n - 1; i >= 0; --i)
            if (reached[i] && !taken[i]) {
                take(i);
                more = true;
            }
    }
    for (int i = 0; i < n; ++i)
        if (!reached[i]) return i + 1;
    return 0;
}

// Gauss-Jordan inversion of AMAT's first NACT rows and columns in place,
// pivots on the diagonal in order, zero entries of the pivot row and zero
// multipliers skipped; column NACT+1 is its work column and NONZ marks the
// columns of the last pivot row with a non-zero entry.  Returns 0, or the
// index of a pivot that is zero or not a finite number.
//
// Pivot p divides the entries of row p by the pivot, then sets every other
// element A(r,c) whose pivot-row entry A(p,c) and multiplier A(r,p) are both
// non-zero to A(r,c) - A(p,c) * A(r,p); column p becomes the inverse's, the
// unit column e(p) taken through the same steps.  Every element a pivot
// updates is computed from values that pivot does not change, so the
// updates may be made in any order; here they are made on a working copy
// (Work), kPanel pivots in one pass over the matrix: each element is taken
// through the pivots of the pass one after the other while it is in a
// register.  The matrix does not fit the first level cache, and the passes
// over it cost more than the arithmetic.
//
// What the pivots of a pass read is first brought up to date pivot by
// pivot, exactly as the one-pivot order computes it: the panel, the pass's
// pivot columns (every row) and pivot rows (every column, in a buffer of
// their own).  Pivot k of the pass then has its multipliers (its column
// after the pivots before it) and its divided pivot row at hand, and every
// element outside the panel meets the same operations, with the same
// operands, in the same order as it would one pivot at a time.  An element
// a pivot skips keeps its bits: the product is masked to +0 there, never
// left as a zero product (x - pc*0 is not always x: -0, and NaN or an
// infinity in pc), and x - +0 is x.  The result is the same to the bit as
// one pivot at a time, row by row, whatever the vector's width.  A pivot
// that is zero or not finite ends the pass before it, every table as the
// one-pivot order leaves it.
//
// Most passes need no cut at all.  A skipped update's product is the
// product of a finite value and a zero, so it is +0 or -0, and x - (+-0)
// is x for every x but -0 (-0 - -0 is +0).  Subtraction never makes a -0
// from operands that are not -0, so the matrix holds none unless the
// assembled matrix had one or a division of a pivot row underflowed to
// zero; both are watched for.  While the matrix holds no -0 and the
// pass's multipliers and divided pivot rows are all finite, the pass
// makes every update of its rows and columns plainly, skipped or not, and
// the result is the same to the bit.  Otherwise the cuts are made.
using D = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<D>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

// Columns are padded to a multiple of the widest vector, so that every
// target walks them in whole aligned vectors.
constexpr int kPad = 16;
constexpr int kStrideMax = (model::MXNODE + kPad - 1) / kPad * kPad;
// The pivots of one pass.
constexpr int kPanel = 4;
// Sets of columns, a bit each.
constexpr int kWords = (model::MXNODE + 63) / 64;
using Bits = std::array<std::uint64_t, kWords>;

HWY_INLINE bool has(const Bits& b, int c) {
    return ((b[c >> 6] >> (c & 63)) & 1) != 0;
}

// Calls take(c) for every column c of the set, in order.
template <class F>
HWY_INLINE void for_each(const Bits& b, F&& take) {
    for (int k = 0; k < kWords; ++k)
        for (std::uint64_t word = b[k]; word != 0; word &= word - 1)
            take(k * 64 + __builtin_ctzll(word));
}

// The working copy of the matrix, rows and columns from 0: column j starts
// at a + j * s, s a multiple of kPad; the rows from NACT to s are zero and
// never updated.  Besides it, what a pass needs.
struct Work {
    alignas(64) REAL a[model::MXNODE * kStrideMax];
    // Pivot k's multipliers by row, zero on its own row; the mask of the
    // rows the pass updates (all bits where the multiplier is non-zero,
    // none on the panel's rows, which the rows below hold).
    alignas(64) REAL f[kPanel][kStrideMax];
    alignas(64) std::int32_t t[kPanel][kStrideMax];
    // Pivot k's divided pivot row by column, and all bits where its entry
    // was not zero (the columns it updates).
    alignas(64) REAL e[kPanel][kStrideMax];
    alignas(64) std::int32_t in[kPanel][kStrideMax];
    // The panel's rows, by column, as the pivots made so far leave them.
    alignas(64) REAL row[kPanel][kStrideMax];
    // The pivots of the pass that update each column, bit k for pivot k
    // (none for the panel's own columns); the columns that all of them
    // update and those that only some do.
    alignas(64) std::int32_t set[kStrideMax];
    int every[model::MXNODE], some[model::MXNODE];
    // Every column, in order.
    int columns[model::MXNODE];
    // After a pass each column's panel rows are put back (rows from `at`,
    // `back` of them) while the column is at hand; then the next panel's
    // rows (from `next_at`) are taken.
    int at = 0, back = 0, next_at = 0;
    // No -0 in the matrix (see above), and whether every multiplier and
    // divided pivot-row entry of the pass is finite.
    bool no_negative_zero = true, finite = true;
    // Columns of the inverse left out (a zero right-hand side, see
    // invert_conductances): once pivoted they are set aside as they are
    // and no pivot updates them.  Each must still be shown finite in the
    // whole inverse.  With A the largest entry of a column on the rows
    // still to be pivoted and B on the others, a pivot with multipliers up
    // to L on the rows after its own and U on those before leaves at most
    // A (1 + L / |pivot|) and B + A (U + 1) / |pivot|: from A and B when
    // the column was set aside, the running product of the first factors
    // and sum of the second (each times the product before it) bound the
    // column now.  Where that bound is too large the column is brought up
    // to date from its copy, pivot by pivot on the rows still to be
    // pivoted, with the multipliers and pivots kept for it, and bounded by
    // its entries then plus the sum of each pivot's row entry times its
    // largest multiplier.  The pass's pivots, and their largest
    // multipliers after and before their own rows; the pivoted columns
    // kept whole, in order, and the number set aside.
    REAL pivot[kPanel], after[kPanel], before[kPanel];
    Bits left;
    int kept[model::MXNODE];
    int n_kept = 0, n_left = 0;
    // Each column set aside: its copy, its A and B, and the product, the
    // sum and the number of pivots kept when it was set aside.
    alignas(64) REAL copy[model::MXNODE][kStrideMax];
    double most_after[model::MXNODE], most_before[model::MXNODE];
    double grown_then[model::MXNODE], added_then[model::MXNODE];
    int kept_then[model::MXNODE];
    // The pivots made since the first column was set aside: their
    // multipliers (every row), pivots, largest multipliers and rows.
    alignas(64) REAL multipliers[model::MXNODE][kStrideMax];
    REAL pivots[model::MXNODE], largest_of[model::MXNODE];
    int rows_of[model::MXNODE];
    int n_pivots = 0;
    double grown = 1.0, added = 0.0;
};

HWY_INLINE void store_mask(M m, std::int32_t* t) {
    hn::Store(hn::BitCast(DI(), hn::VecFromMask(D(), m)), DI(), t);
}

// The panel's rows of column c put back; a panel's own columns hold its
// rows already.
HWY_INLINE void put_back(Work& w, REAL* col, int c) {
    if (c < w.at || c >= w.at + w.back)
        for (int j = 0; j < w.back; ++j) col[w.at + j] = w.row[j][c];
}

// Gathers whether v has a value that is not finite into odd: v - v is +0
// for every finite v and NaN otherwise, so odd keeps all bits zero while
// every value gathered is finite (and costs less than a test of the
// exponent bits).
HWY_INLINE void gather_odd(V& odd, V v) {
    odd = hn::Or(odd, hn::Sub(v, v));
}

HWY_INLINE bool all_finite(V odd) {
    return hn::AllTrue(DI(), hn::Eq(hn::BitCast(DI(), odd), hn::Zero(DI())));
}

// The next panel's rows of every column (take of them, from next_at on)
// into w.row.  A whole panel is taken four columns at a time, their lines
// of four rows turned into four rows of the buffer.
void take_rows(Work& w, int s, int n, int take) {
    static_assert(kPanel == 4, "a panel's rows are taken as lines of four");
    const int at = w.next_at;
    int c = 0;
#if HWY_TARGET != HWY_SCALAR
    if (take == kPanel) {
        const hn::Full128<float> d4;
        const hn::Repartition<std::uint64_t, decltype(d4)> d2;
        for (; c + 4 <= n; c += 4) {
            const REAL* const line = w.a + c * s + at;
            const auto q0 = hn::Load(d4, line), q1 = hn::Load(d4, line + s);
            const auto q2 = hn::Load(d4, line + 2 * s), q3 = hn::Load(d4, line + 3 * s);
            const auto lo01 = hn::BitCast(d2, hn::InterleaveLower(d4, q0, q1));
            const auto lo23 = hn::BitCast(d2, hn::InterleaveLower(d4, q2, q3));
            const auto hi01 = hn::BitCast(d2, hn::InterleaveUpper(d4, q0, q1));
            const auto hi23 = hn::BitCast(d2, hn::InterleaveUpper(d4, q2, q3));
            hn::Store(hn::BitCast(d4, hn::InterleaveLower(d2, lo01, lo23)), d4, w.row[0] + c);
            hn::Store(hn::BitCast(d4, hn::InterleaveUpper(d2, lo01, lo23)), d4, w.row[1] + c);
            hn::Store(hn::BitCast(d4, hn::InterleaveLower(d2, hi01, hi23)), d4, w.row[2] + c);
            hn::Store(hn::BitCast(d4, hn::InterleaveUpper(d2, hi01, hi23)), d4, w.row[3] + c);
        }
    }
#endif
    for (; c < n; ++c)
        for (int j = 0; j < take; ++j) w.row[j][c] = w.a[c * s + at + j];
}

HWY_INLINE V bits_at(const std::int32_t* t) {
    return hn::BitCast(D(), hn::Load(DI(), t));
}

// Where v is not zero, as C++'s != has it: NaN included (Highway's Ne
// leaves NaN out).
HWY_INLINE M nonzero(V v) {
    return hn::Not(hn::Eq(v, hn::Zero(D())));
}

// One pivot's update of a vector v: v - pc * f where the mask's bits are
// set, the bits of v where they are not.  The product cut to +0 leaves v
// to the bit for every v the matrix can hold (-0 - +0 is -0, a quiet NaN
// keeps its payload, no denormal is flushed; only a signalling NaN would
// be quieted, and arithmetic makes none).
HWY_INLINE V minus_masked(V v, V pc, V f, V bits) {
    return hn::Sub(v, hn::And(hn::Mul(pc, f), bits));
}

// Whether every mask of the pivots in S has all bits set on the rows of
// the vector at r.
template <int S>
HWY_INLINE bool full_at(const Work& w, int r) {
    const DI di;
    auto all = hn::Set(di, -1);
    for (int k = 0; k < kPanel; ++k)
        if (((S >> k) & 1) != 0) all = hn::And(all, hn::Load(di, w.t[k] + r));
    return hn::AllTrue(di, hn::Eq(all, hn::Set(di, -1)));
}

// The pass of pivots 0 to K - 1 (the pivots in set S = 2^K - 1) over the
// columns listed, rows r0 to r1, column by column: each column's rows in one
// sweep, the way its lines lie in memory, the multipliers and masks taken
// from the first level cache.  With kSome a column's entry of pivot k's row
// may be zero: its product is cut to +0 there too.  On a vector of rows
// where every mask has all bits set (every multiplier non-zero, as in the
// dense part of an inverse) and every column takes every pivot, the
// products need no cut: x & all bits is x.  Each column's panel rows are
// put back once its sweep is made.
template <int S, bool kSome>
HWY_NOINLINE void pass_down(Work& w, int s, const int* cols, int count, int r0, int r1) {
    const int N = static_cast<int>(hn::Lanes(D()));
    bool full[kStrideMax];
    for (int r = r0; r < r1; r += N) full[r / N] = full_at<S>(w, r);
    for (int i = 0; i < count; ++i) {
        const int c = cols[i];
        V pc[kPanel], in[kPanel];
        for (int k = 0; k < kPanel; ++k) {
            if (((S >> k) & 1) == 0) continue;
            pc[k] = hn::Set(D(), w.e[k][c]);
            if (kSome) in[k] = hn::BitCast(D(), hn::Set(DI(), w.in[k][c]));
        }
        REAL* const col = w.a + c * s;
        for (int r = r0; r < r1; r += N) {
            V v = hn::Load(D(), col + r);
            if (full[r / N]) {
                for (int k = 0; k < kPanel; ++k) {
                    if (((S >> k) & 1) == 0) continue;
                    const V f = hn::Load(D(), w.f[k] + r);
                    v = kSome ? minus_masked(v, pc[k], f, in[k]) : hn::Sub(v, hn::Mul(pc[k], f));
                }
            } else {
                for (int k = 0; k < kPanel; ++k) {
                    if (((S >> k) & 1) == 0) continue;
                    const V f = hn::Load(D(), w.f[k] + r);
                    const V m = bits_at(w.t[k] + r);
                    v = minus_masked(v, pc[k], f, kSome ? hn::And(m, in[k]) : m);
                }
            }
            hn::Store(v, D(), col + r);
        }
        put_back(w, col, c);
    }
}

// The pass of pivots 0 to K - 1 (S = 2^K - 1) without cuts, two columns
// at a time, so that each vector of multipliers loaded serves both.
template <int S>
HWY_NOINLINE void pass_plain(Work& w, int s, const int* cols, int count, int r0, int r1) {
    const int N = static_cast<int>(hn::Lanes(D()));
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        const int c0 = cols[i], c1 = cols[i + 1];
        V p0[kPanel], p1[kPanel];
        for (int k = 0; k < kPanel; ++k)
            if (((S >> k) & 1) != 0) {
                p0[k] = hn::Set(D(), w.e[k][c0]);
                p1[k] = hn::Set(D(), w.e[k][c1]);
            }
        REAL* const col0 = w.a + c0 * s;
        REAL* const col1 = w.a + c1 * s;
        for (int r = r0; r < r1; r += N) {
            V v0 = hn::Load(D(), col0 + r);
            V v1 = hn::Load(D(), col1 + r);
            for (int k = 0; k < kPanel; ++k) {
                if (((S >> k) & 1) == 0) continue;
                const V f = hn::Load(D(), w.f[k] + r);
                v0 = hn::Sub(v0, hn::Mul(p0[k], f));
                v1 = hn::Sub(v1, hn::Mul(p1[k], f));
            }
            hn::Store(v0, D(), col0 + r);
            hn::Store(v1, D(), col1 + r);
        }
        put_back(w, col0, c0);
        put_back(w, col1, c1);
    }
    if (i < count) {
        const int c = cols[i];
        V pc[kPanel];
        for (int k = 0; k < kPanel; ++k)
            if (((S >> k) & 1) != 0) pc[k] = hn::Set(D(), w.e[k][c]);
        REAL* const col = w.a + c * s;
        for (int r = r0; r < r1; r += N) {
            V v = hn::Load(D(), col + r);
            for (int k = 0; k < kPanel; ++k)
                if (((S >> k) & 1) != 0) v = hn::Sub(v, hn::Mul(pc[k], hn::Load(D(), w.f[k] + r)));
            hn::Store(v, D(), col + r);
        }
        put_back(w, col, c);
    }
}

// The columns of the set not set aside, in order, into w.every; returns
// how many.
int list_updated(Work& w, const Bits& updated) {
    Bits whole;
    for (int k = 0; k < kWords; ++k) whole[k] = updated[k] & ~w.left[k];
    int n_whole = 0;
    for_each(whole, [&](int c) { w.every[n_whole++] = c; });
    return n_whole;
}

// Column i set aside brought up to date from its copy by the pivots made
// since, each on the rows still to be pivoted, as the one-pivot order
// computes them; whether its largest entry then, plus what the pivots may
// have changed its other rows by, shows every entry of the whole inverse
// there finite.
bool finite_when_caught_up(Work& w, int i, int s) {
    const int N = static_cast<int>(hn::Lanes(D()));
    REAL* const x = w.copy[i];
    REAL grow = 0.0f;
    for (int h = w.kept_then[i]; h < w.n_pivots; ++h) {
        const int p = w.rows_of[h];
        const REAL xp = x[p];
        const REAL e = xp != 0.0f ? xp / w.pivots[h] : xp;
        grow = grow + std::fabs(e) * w.largest_of[h];
        x[p] = e;
        const REAL* const f = w.multipliers[h];
        int r = p + 1;
        for (; r < s && r % N != 0; ++r) x[r] = x[r] - e * f[r];
        const V by = hn::Set(D(), e);
        for (; r < s; r += N)
            hn::Store(hn::Sub(hn::Load(D(), x + r), hn::Mul(by, hn::Load(D(), f + r))), D(), x + r);
    }
    V most = hn::Zero(D());
    V odd = hn::Zero(D());
    for (int r = 0; r < s; r += N) {
        const V v = hn::Load(D(), x + r);
        gather_odd(odd, v);
        most = hn::Max(most, hn::Abs(v));
    }
    const double bound =
        (static_cast<double>(hn::GetLane(hn::MaxOfLanes(D(), most))) + grow) * 1.001;
    return all_finite(odd) && bound < 1.0E38;
}

using PassFn = void (*)(Work&, int, const int*, int, int, int);

// The passes of 1 to kPanel pivots, by their number.
template <bool kSome, int... K>
constexpr std::array<PassFn, kPanel + 1> pass_table(std::integer_sequence<int, K...>) {
    return {nullptr, &pass_down<(1 << (K + 1)) - 1, kSome>...};
}

template <int... K>
constexpr std::array<PassFn, kPanel + 1> plain_table(std::integer_sequence<int, K...>) {
    return {nullptr, &pass_plain<(1 << (K + 1)) - 1>...};
}

HWY_INLINE bool bad_pivot(REAL pivot) {
    return pivot == 0.0f || !std::isfinite(pivot);
}

// The pivots of the panel P to P + K - 1 (from 0) on its rows and columns,
// one after the other; returns how many were made before one that is zero
// or not finite.  Every panel row's entries outside the panel are in w.row.
// What one pivot does along its row (the division, the bound of the
// columns left out, the panel's other rows) is done in one sweep of the
// columns, and what it does down the panel's columns in one sweep of the
// rows: each element meets the operations it met one loop at a time.
int prepare(Work& w, int s, int P, int K) {
    const int N = static_cast<int>(hn::Lanes(D()));
    REAL* const a = w.a;
    for (int k = 0; k < K; ++k) {
        const int p = P + k;
        REAL* const colp = a + p * s;
        const REAL pivot = colp[p];
        if (bad_pivot(pivot)) return k;
        w.pivot[k] = pivot;
        REAL* const f = w.f[k];
        V odd = hn::Zero(D());  // a value not finite (see gather_odd)
        V after = hn::Zero(D()), before = hn::Zero(D());
        const DI di;
        const auto lane = hn::Iota(di, 0);
        // The multipliers taken; column p becomes the inverse's: e(p), then
        // updated as any other.
        for (int r = 0; r < s; r += N) {
            const V x = hn::Load(D(), colp + r);
            gather_odd(odd, x);
            const auto at = hn::Add(lane, hn::Set(di, r));
            const V size = hn::Abs(x);
            after = hn::Max(
                after, hn::IfThenElseZero(hn::RebindMask(D(), hn::Gt(at, hn::Set(di, p))), size));
            before = hn::Max(
                before, hn::IfThenElseZero(hn::RebindMask(D(), hn::Lt(at, hn::Set(di, p))), size));
            hn::Store(x, D(), f + r);
            hn::Store(hn::Zero(D()), D(), colp + r);
        }
        w.after[k] = hn::GetLane(hn::MaxOfLanes(D(), after));
        w.before[k] = hn::GetLane(hn::MaxOfLanes(D(), before));
        f[p] = 0.0f;
        colp[p] = 1.0f;
        // Row p divided where non-zero (1 / pivot on column p).
        REAL* const e = w.e[k];
        std::int32_t* const in = w.in[k];
        // The quotients of the entries left as they are are computed and
        // thrown away: a division by a non-zero finite pivot has no other
        // effect.
        REAL* const row = w.row[k];
        for (int c = P; c < P + K; ++c) row[c] = a[c * s + p];
        // The panel's other rows this pivot updates, every column outside
        // the panel (those in it are updated with the columns).
        REAL* others[kPanel];
        V by_f[kPanel];
        int n_others = 0;
        for (int j = 0; j < K; ++j) {
            const REAL fj = f[P + j];
            if (j == k || fj == 0.0f) continue;
            others[n_others] = w.row[j];
            by_f[n_others++] = hn::Set(D(), fj);
        }
        const V by = hn::Set(D(), pivot);
        const auto bit = hn::Set(di, 1 << k);
        M underflow = hn::FirstN(D(), 0);
        for (int c = 0; c < s; c += N) {
            const V x = hn::Load(D(), row + c);
            const M nz = nonzero(x);
            const V d = hn::IfThenElse(nz, hn::Div(x, by), x);
            gather_odd(odd, d);
            underflow = hn::Or(underflow, hn::And(nz, hn::Eq(d, hn::Zero(D()))));
            hn::Store(d, D(), e + c);
            hn::Store(d, D(), row + c);
            const auto bits = hn::BitCast(di, hn::VecFromMask(D(), nz));
            hn::Store(bits, di, in + c);
            hn::Store(hn::Or(hn::Load(di, w.set + c), hn::And(bits, bit)), di, w.set + c);
            const V fbits = hn::BitCast(D(), bits);
            for (int j = 0; j < n_others; ++j)
                hn::Store(minus_masked(hn::Load(D(), others[j] + c), d, by_f[j], fbits), D(),
                          others[j] + c);
        }
        for (int c = P; c < P + K; ++c) a[c * s + p] = e[c];
        if (!hn::AllFalse(D(), underflow)) w.no_negative_zero = false;
        if (!all_finite(odd)) w.finite = false;
        // The panel's columns, every row but p.
        REAL* cols[kPanel];
        V by_e[kPanel];
        int n_cols = 0;
        for (int c = P; c < P + K; ++c) {
            if (in[c] == 0) continue;
            cols[n_cols] = a + c * s;
            by_e[n_cols++] = hn::Set(D(), e[c]);
        }
        for (int r = 0; r < s; r += N) {
            const V fr = hn::Load(D(), f + r);
            const V bits = hn::VecFromMask(D(), nonzero(fr));
            for (int j = 0; j < n_cols; ++j)
                hn::Store(minus_masked(hn::Load(D(), cols[j] + r), by_e[j], fr, bits), D(),
                          cols[j] + r);
        }
    }
    return K;
}

// What invert_once gives when the columns it left out cannot be shown
// finite, or a pass needs the cuts after it has left some out: the
// inversion is made again with every column.
constexpr int kAgain = -1;

int invert_once(Work& w, Model& m, const bool* needed) {
    const int n = m.NACT;
    if (n == 0) return 0;
    w.n_kept = w.n_left = w.n_pivots = 0;
    w.grown = 1.0;
    w.added = 0.0;
    w.left = Bits{};
    bool leaving = needed != nullptr;
    const int N = static_cast<int>(hn::Lanes(D()));
    const int s = (n + kPad - 1) / kPad * kPad;
    static constexpr auto kPassEvery = pass_table<false>(std::make_integer_sequence<int, kPanel>());
    static constexpr auto kPassSome = pass_table<true>(std::make_integer_sequence<int, kPanel>());
    static constexpr auto kPassPlain = plain_table(std::make_integer_sequence<int, kPanel>());
    // The matrix copied, and any -0 in it found.
    const DI di;
    const auto minus_zero = hn::Set(di, std::numeric_limits<std::int32_t>::min());
    auto negative_zero = hn::FirstN(di, 0);
    bool tail_negative_zero = false;
    for (int j = 0; j < n; ++j) {
        REAL* const to = w.a + j * s;
        const REAL* const from = &m.AMAT(1, j + 1);
        int r = 0;
        for (; r + N <= n; r += N) {
            const V x = hn::LoadU(D(), from + r);
            negative_zero = hn::Or(negative_zero, hn::Eq(hn::BitCast(di, x), minus_zero));
            hn::Store(x, D(), to + r);
        }
        for (; r < n; ++r) {
            to[r] = from[r];
            tail_negative_zero |= to[r] == 0.0f && std::signbit(to[r]);
        }
        for (; r < s; ++r) to[r] = 0.0f;
    }
    w.no_negative_zero = hn::AllFalse(di, negative_zero) && !tail_negative_zero;
    for (int c = 0; c < n; ++c) w.columns[c] = c;
    INTEGER fault = 0;
    int made = 0;  // pivots made
    // The last pivot made, and its place in its pass.
    int last_k = -1, last_pivot = -1;
    // The first panel's rows; each later panel's are taken once the one
    // before has put its rows back.
    w.next_at = 0;
    take_rows(w, s, n, std::min(kPanel, n));
    for (int j = 0; j < kPanel; ++j)
        for (int c = n; c < s; ++c) w.row[j][c] = 0.0f;
    while (made < n) {
        const int P = made;
        const int K = std::min(kPanel, n - P);
        for (int c = 0; c < s; ++c) w.set[c] = 0;
        Bits updated{};
        bool passed = false, dense = false;
        w.finite = true;
        const int k_made = prepare(w, s, P, K);
        const bool plain = w.no_negative_zero && w.finite;
        if (!plain) {
            if (w.n_left > 0) return kAgain;
            leaving = false;
        }
        if (k_made < K) fault = P + k_made + 1;
        // What the columns set aside would meet, kept for them.
        if (w.n_left > 0)
            for (int k = 0; k < k_made; ++k) {
                const int h = w.n_pivots++;
                for (int r = 0; r < s; r += N)
                    hn::Store(hn::Load(D(), w.f[k] + r), D(), w.multipliers[h] + r);
                const double pivot = std::fabs(static_cast<double>(w.pivot[k]));
                w.pivots[h] = w.pivot[k];
                w.largest_of[h] = std::max(w.after[k], w.before[k]);
                w.rows_of[h] = P + k;
                // Room for the rounding of each operation.
                constexpr double kRound = 1.0 + 1.0E-6;
                w.added += w.grown * (w.before[k] + 1.0) / pivot * kRound;
                w.grown *= (1.0 + w.after[k] / pivot) * kRound;
            }
        if (k_made > 0) {
            // The rows the pass updates (the panel's are in w.row), in
            // whole vectors from the first to the last that has one.
            int r0 = -1, r1 = -1;
            const auto lane = hn::Iota(di, 0);
            for (int r = 0; r < s; r += N) {
                const auto at = hn::Add(lane, hn::Set(di, r));
                const M panel = hn::RebindMask(
                    D(), hn::And(hn::Gt(at, hn::Set(di, P - 1)), hn::Lt(at, hn::Set(di, P + K))));
                M any = hn::FirstN(D(), 0);
                for (int k = 0; k < k_made; ++k) {
                    const M nz = hn::AndNot(panel, nonzero(hn::Load(D(), w.f[k] + r)));
                    store_mask(nz, w.t[k] + r);
                    any = hn::Or(any, nz);
                }
                if (hn::AllFalse(D(), any)) continue;
                if (r0 < 0) r0 = r;
                r1 = r + N;
            }
            // The columns outside the panel that every pivot updates, those
            // only some do, and those none does.
            for (int j = 0; j < K; ++j) w.set[P + j] = 0;
            // A vector's bits at a time (no column from n on is updated).
            for (int c = 0; c < s; c += N) {
                std::uint8_t bits[8] = {};
                hn::StoreMaskBits(di, hn::Ne(hn::Load(di, w.set + c), hn::Zero(di)), bits);
                const std::uint64_t word = bits[0] | static_cast<std::uint64_t>(bits[1]) << 8;
                updated[c >> 6] |= word << (c & 63);
            }
            const int all = (1 << k_made) - 1;
            int every = 0;
            if (plain) {
                // Without cuts a column no pivot updates is left as it is
                // by the updates all the same: where nearly every column
                // is updated, all are swept.
                for (const std::uint64_t word : updated) every += __builtin_popcountll(word);
                dense = 10 * every >= 9 * (n - K);
            } else {
                for (int c = 0; c < n; ++c) every += w.set[c] == all;
                dense = every == n - K;
            }
            // Most often every column outside the panel is one of them: they
            // are listed once for all panels.
            int some = 0;
            if (!dense) {
                every = 0;
                if (plain)
                    every = list_updated(w, updated);
                else
                    for (int c = 0; c < n; ++c) {
                        const int set = w.set[c];
                        w.every[every] = c;
                        w.some[some] = c;
                        every += set == all;
                        some += set != all && set != 0;
                    }
            }
            w.at = P;
            w.back = K;
            w.next_at = P + k_made;
            if (r0 >= 0) {
                if (plain) {
                    const PassFn pass = kPassPlain[k_made];
                    if (dense) {
                        // The pivoted columns kept, and those not pivoted.
                        pass(w, s, w.kept, w.n_kept, r0, r1);
                        pass(w, s, w.columns + P + K, n - P - K, r0, r1);
                    } else {
                        pass(w, s, w.every, every, r0, r1);
                    }
                } else if (dense) {
                    kPassEvery[k_made](w, s, w.columns, P, r0, r1);
                    kPassEvery[k_made](w, s, w.columns + P + K, n - P - K, r0, r1);
                } else {
                    if (every > 0) kPassEvery[k_made](w, s, w.every, every, r0, r1);
                    if (some > 0) kPassSome[k_made](w, s, w.some, some, r0, r1);
                }
                passed = true;
            }
            last_k = k_made - 1;
            last_pivot = P + k_made - 1;
        }
        // The columns the pass did not take.
        if (k_made == 0) {
            w.at = P;
            w.back = K;
        }
        // A column no pivot updated holds the panel's rows as they are; a
        // pass put back those of the columns it swept.
        if (!passed)
            for (int c = 0; c < n; ++c) put_back(w, w.a + c * s, c);
        if (fault == 0 && P + k_made < n) take_rows(w, s, n, std::min(kPanel, n - P - k_made));
        // The panel's columns are the inverse's now: those not needed are
        // left out from the next pass on.
        for (int c = P; c < P + k_made; ++c) {
            if (leaving && !needed[c]) {
                w.left[c >> 6] |= std::uint64_t{1} << (c & 63);
                const int i = w.n_left++;
                const REAL* const col = w.a + c * s;
                // The rows still to be pivoted are those from the next pass's.
                const int next = P + k_made;
                V after = hn::Zero(D()), before = hn::Zero(D());
                V odd = hn::Zero(D());
                const auto lane = hn::Iota(di, 0);
                for (int r = 0; r < s; r += N) {
                    const V x = hn::Load(D(), col + r);
                    gather_odd(odd, x);
                    const M later = hn::RebindMask(
                        D(), hn::Gt(hn::Add(lane, hn::Set(di, r)), hn::Set(di, next - 1)));
                    after = hn::Max(after, hn::IfThenElseZero(later, hn::Abs(x)));
                    before = hn::Max(before, hn::IfThenZeroElse(later, hn::Abs(x)));
                    hn::Store(x, D(), w.copy[i] + r);
                }
                // An entry not finite is found when the column is caught up.
                const double none = all_finite(odd) ? 0.0 : std::numeric_limits<double>::infinity();
                w.most_after[i] = hn::GetLane(hn::MaxOfLanes(D(), after)) + none;
                w.most_before[i] = hn::GetLane(hn::MaxOfLanes(D(), before)) + none;
                w.grown_then[i] = w.grown;
                w.added_then[i] = w.added;
                w.kept_then[i] = w.n_pivots;
            } else {
                w.kept[w.n_kept++] = c;
            }
        }
        made += k_made;
        if (fault != 0) break;
    }
    // Each column set aside must be shown finite in the whole inverse (see
    // Work): at once where the grows since allow, else brought up to date.
    if (fault == 0)
        for (int i = 0; i < w.n_left; ++i) {
            const double after = w.most_after[i] * (w.grown / w.grown_then[i]);
            const double before = w.most_before[i] +
                                  w.most_after[i] * ((w.added - w.added_then[i]) / w.grown_then[i]);
            const double bound = std::max(after, before) * 1.001;
            if (!(bound < 1.0E38) && !finite_when_caught_up(w, i, s)) return kAgain;
        }
    // The columns left out are not the inverse's: only those kept are given.
    for (int j = 0; j < n; ++j) {
        if (has(w.left, j)) continue;
        REAL* const to = &m.AMAT(1, j + 1);
        const REAL* const from = w.a + j * s;
        int r = 0;
        for (; r + N <= n; r += N) hn::StoreU(hn::Load(D(), from + r), D(), to + r);
        for (; r < n; ++r) to[r] = from[r];
    }
    // The last column held the inverse's column of the last pivot begun.
    REAL* const aux = &m.AMAT(1, n + 1);
    if (fault != 0) {
        for (int r = 0; r < n; ++r) aux[r] = 0.0f;
        aux[fault - 1] = 1.0f;
    } else {
        const REAL* const last = w.a + (n - 1) * s;
        for (int r = 0; r < n; ++r) aux[r] = last[r];
    }
    if (made > 0) {
        for (int c = 0; c < n; ++c) m.NONZ(c + 1) = w.in[last_k][c] & 1;
        m.NONZ(last_pivot + 1) = 0;
        m.NONZ(n + 1) = 1;
    }
    return fault;
}

INTEGER Invert(Model& m, const bool* needed, bool* left_out) {
    Work w;
    int fault = invert_once(w, m, needed);
    if (fault == kAgain) fault = invert_once(w, m, nullptr);
    if (left_out != nullptr) *left_out = w.n_left > 0;
    return fault;
}

}  // namespace zef::solver::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zef::solver {

INTEGER floating_node(const model::Model& m, const bool* grounded, Reached& last) {
    const int n = m.NACT;
    if (last.n == n && n > 0) {
        bool hold = true;
        for (int j = 0; j < n && hold; ++j) {
            const int i = last.from[j];
            hold = i < 0 ? grounded[j + 1] : m.AMAT(j + 1, i + 1) != 0.0f;
        }
        if (hold) return 0;
    }
    static constexpr INTEGER (*kFor[])(const model::Model&, const bool*,
                                       std::int32_t*) = {ZEF_SIMD_TABLE(FloatingNode)};
    const INTEGER node = kFor[simd::chosen()](m, grounded, last.from);
    last.n = node == 0 ? n : 0;
    return node;
}

INTEGER floating_node(const model::Model& m, const bool* grounded) {
    Reached none;
    return floating_node(m, grounded, none);
}

namespace {

INTEGER invert(model::Model& m, const bool* needed, bool* left_out) {
    static constexpr INTEGER (*kFor[])(model::Model&, const bool*,
                                       bool*) = {ZEF_SIMD_TABLE(Invert)};
    return kFor[simd::chosen()](m, needed, left_out);
}

}  // namespace

INTEGER invert_conductances(model::Model& m) {
    return invert(m, nullptr, nullptr);
}

INTEGER invert_conductances(model::Model& m, const bool* needed, bool& left_out) {
    return invert(m, needed, &left_out);
}

}  // namespace zef::solver
#endif
