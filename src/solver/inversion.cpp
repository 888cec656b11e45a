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

#include <cmath>
#include <cstdint>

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
// sweep takes none.
INTEGER FloatingNode(const Model& m, const bool* grounded) {
    const int n = m.NACT;
    std::int32_t reached[model::MXNODE];
    bool taken[model::MXNODE];
    for (int i = 0; i < n; ++i) {
        reached[i] = grounded[i + 1] ? 1 : 0;
        taken[i] = false;
    }
    auto take = [&](int i) {
        taken[i] = true;
        const REAL* const col = &m.AMAT(1, i + 1);
        for (int j = 0; j < n; ++j) reached[j] |= col[j] != 0.0f ? 1 : 0;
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
// (Work), row blocks of one vector outside and the columns inside, and two
// pivots at a time: pivot p+1 is applied to each element right after pivot
// p, while it is in a register, which halves the passes over the matrix.
//
// For this the pass first brings what pivot p+1 reads up to date with pivot
// p, exactly as the one-pivot order computes it: its pivot, its multipliers
// (column p+1 after pivot p) and its pivot row (row p+1 after pivot p,
// divided).  Each other element then meets the same two operations, with
// the same operands, in the same order as it would one pivot at a time, and
// an element a pivot skips keeps its bits: the product is masked to +0
// there, never left as a zero product (x - pc*0 is not always x: -0, and
// NaN or an infinity in pc), and x - +0 is x.  The result is the same to the bit
// as one pivot at a time, row by row, whatever the vector's width.  When
// the second pivot of a pair is zero or not finite, the first is made alone
// and the routine stops there, every table as the one-pivot order leaves
// it.
using D = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<D>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

// Columns are padded to a multiple of the widest vector, so that every
// target walks them in whole aligned vectors.
constexpr int kPad = 16;
constexpr int kStrideMax = (model::MXNODE + kPad - 1) / kPad * kPad;

// The working copy of the matrix, rows and columns from 0: column j starts
// at a + j * s, s a multiple of kPad; the rows from NACT to s are zero and
// never updated.  Besides it, what a pass of one or two pivots needs.
struct Work {
    alignas(64) REAL a[model::MXNODE * kStrideMax];
    // The multipliers of the first and of the second pivot of a pass, by
    // row, zero on the pivot's own row, and the masks of the rows each
    // updates: all bits where the multiplier is non-zero.
    alignas(64) REAL f1[kStrideMax];
    alignas(64) REAL f2[kStrideMax];
    alignas(64) std::int32_t t1[kStrideMax];
    alignas(64) std::int32_t t2[kStrideMax];
    // The two pivot rows, one entry per column.
    alignas(64) REAL rp[kStrideMax];
    alignas(64) REAL rq[kStrideMax];
    alignas(64) std::int32_t in[kStrideMax];
    // The columns a pass updates: those both pivots update and those only
    // one of them does.
    int both[model::MXNODE], only1[model::MXNODE], only2[model::MXNODE];
    // For the columns both pivots update, in the same order: where each
    // starts and its entries of the two pivot rows, side by side for the
    // passes.
    REAL* start[model::MXNODE];
    REAL e1[model::MXNODE], e2[model::MXNODE];
    // NONZ as the last pivot made leaves it, by column from 1.
    INTEGER nonz[model::MXNODE + 2];
};

HWY_INLINE M mask_at(const std::int32_t* t) {
    return hn::RebindMask(D(), hn::MaskFromVec(hn::Load(DI(), t)));
}

// Where v is not zero, as C++'s != has it: NaN included (Highway's Ne
// leaves NaN out).
HWY_INLINE M nonzero(V v) {
    return hn::Not(hn::Eq(v, hn::Zero(D())));
}

HWY_INLINE void store_mask(M m, std::int32_t* t) {
    hn::Store(hn::BitCast(DI(), hn::VecFromMask(D(), m)), DI(), t);
}

// One pivot's update of a vector v: v - pc * f where mask m is set, the
// bits of v where it is not.
HWY_INLINE V minus_where(V v, V pc, V f, M m) {
    return hn::IfThenElse(m, hn::Sub(v, hn::Mul(pc, f)), v);
}

// The same with the mask as a vector of all bits or none (t1, t2), for the
// passes: the product is cut to +0 where the mask is clear, and v - +0 is
// v to the bit for every v the matrix can hold (-0 - +0 is -0, a quiet NaN
// keeps its payload, no denormal is flushed; only a signalling NaN would be
// quieted, and arithmetic makes none).  A multiply, an and and a subtract
// spread over more of the processor's units than a multiply, a subtract
// and a select.
HWY_INLINE V minus_masked(V v, REAL pc, V f, V bits) {
    return hn::Sub(v, hn::And(hn::Mul(hn::Set(D(), pc), f), bits));
}

HWY_INLINE V bits_at(const std::int32_t* t) {
    return hn::BitCast(D(), hn::Load(DI(), t));
}

// The same on the vector at x.
HWY_INLINE void update_at(REAL* x, REAL pc, V f, V bits) {
    hn::Store(minus_masked(hn::Load(D(), x), pc, f, bits), D(), x);
}

// The rows a pass updates, in whole vectors of n lanes: from *r0 up to
// *r1, which hold the first and the last row where mask t (or u) is set,
// found from each end.  False when no row is.
HWY_INLINE bool row_span(const std::int32_t* t, const std::int32_t* u, int s, int n, int* r0,
                         int* r1) {
    int h = s - 1;
    while (h >= 0 && (t[h] | u[h]) == 0) --h;
    if (h < 0) return false;
    int l = 0;
    while (l < h && (t[l] | u[l]) == 0) ++l;
    *r0 = l / n * n;
    *r1 = (h / n + 1) * n;
    return true;
}

// Pivot P alone (from 0) on the working copy; its pivot is non-zero and
// finite.
HWY_INLINE void one_pivot(Work& w, int n, int s, int P) {
    const int N = static_cast<int>(hn::Lanes(D()));
    REAL* const a = w.a;
    REAL* const colp = a + P * s;
    const REAL pivot = colp[P];
    for (int r = 0; r < s; ++r) w.f1[r] = colp[r];
    w.f1[P] = 0.0f;
    for (int r = 0; r < s; ++r) w.t1[r] = w.f1[r] != 0.0f ? -1 : 0;
    // Column P becomes the inverse's: e(P), then updated as any other.
    for (int r = 0; r < s; ++r) colp[r] = 0.0f;
    colp[P] = 1.0f;
    // Row P divided where non-zero (1 / pivot on column P).
    for (int j = 0; j < n; ++j) w.rp[j] = a[j * s + P];
    for (int j = 0; j < n; ++j) {
        const REAL x = w.rp[j];
        const bool in1 = x != 0.0f;
        w.rp[j] = in1 ? x / pivot : x;
        w.in[j] = in1;
    }
    int n1 = 0;
    for (int j = 0; j < n; ++j) {
        a[j * s + P] = w.rp[j];
        w.only1[n1] = j;
        n1 += w.in[j];
    }
    for (int j = 0; j < n; ++j) w.nonz[j + 1] = w.in[j];
    w.nonz[P + 1] = 0;
    w.nonz[n + 1] = 1;
    int r0, r1;
    if (!row_span(w.t1, w.t1, s, N, &r0, &r1)) return;
    for (int r = r0; r < r1; r += N) {
        const V f1 = hn::Load(D(), w.f1 + r);
        const V m1 = bits_at(w.t1 + r);
        for (int k = 0; k < n1; ++k) {
            const int j = w.only1[k];
            update_at(a + j * s + r, w.rp[j], f1, m1);
        }
    }
}

// Pivots P and Q = P + 1 (from 0) in one pass; pivot1 is P's pivot and
// pivot2 Q's after pivot P, both non-zero and finite; dpq is the entry of
// row P in column Q after pivot P, and q1 whether pivot P updates column Q
// (the entry before the division is non-zero).
HWY_INLINE void two_pivots(Work& w, int n, int s, int P, REAL pivot1, REAL pivot2, REAL dpq,
                           bool q1) {
    const int N = static_cast<int>(hn::Lanes(D()));
    const int Q = P + 1;
    REAL* const a = w.a;
    REAL* const colp = a + P * s;
    REAL* const colq = a + Q * s;
    for (int r = 0; r < s; r += N) {
        const V f = hn::Load(D(), colp + r);
        hn::Store(f, D(), w.f1 + r);
        store_mask(nonzero(f), w.t1 + r);
    }
    w.f1[P] = 0.0f;
    w.t1[P] = 0;
    const REAL f1q = w.f1[Q];
    const bool take_q = f1q != 0.0f;
    // The multipliers of pivot Q: column Q after pivot P (updated where
    // pivot P updates it), its row P the divided pivot-row entry.
    const V vdpq = hn::Set(D(), dpq);
    for (int r = 0; r < s; r += N) {
        const V x = hn::Load(D(), colq + r);
        const V f = q1 ? minus_where(x, vdpq, hn::Load(D(), w.f1 + r), mask_at(w.t1 + r)) : x;
        hn::Store(f, D(), w.f2 + r);
    }
    w.f2[P] = dpq;
    w.f2[Q] = 0.0f;
    for (int r = 0; r < s; r += N) store_mask(nonzero(hn::Load(D(), w.f2 + r)), w.t2 + r);
    // Row Q was updated by pivot P above; the passes leave it alone.
    w.t1[Q] = 0;
    // Columns P and Q become the inverse's: e(P) and e(Q), then updated as
    // any other (column Q by pivot Q only, as its row P entry is zero).
    for (int r = 0; r < s; ++r) colp[r] = 0.0f;
    colp[P] = 1.0f;
    for (int r = 0; r < s; ++r) colq[r] = 0.0f;
    colq[Q] = 1.0f;
    // Row P divided by pivot P where non-zero; row Q updated by pivot P
    // where pivot P updates it, then divided by pivot Q where non-zero.
    for (int j = 0; j < n; ++j) {
        w.rp[j] = a[j * s + P];
        w.rq[j] = a[j * s + Q];
    }
    for (int j = n; j < s; ++j) w.rp[j] = w.rq[j] = 0.0f;
    // The quotients of the lanes left as they are are computed and thrown
    // away: a division by a non-zero finite pivot has no other effect.
    const V by1 = hn::Set(D(), pivot1), by2 = hn::Set(D(), pivot2), vf1q = hn::Set(D(), f1q);
    const DI di;
    for (int j = 0; j < s; j += N) {
        const V x = hn::Load(D(), w.rp + j);
        const M in1 = nonzero(x);
        const V d1 = hn::IfThenElse(in1, hn::Div(x, by1), x);
        const V y = hn::Load(D(), w.rq + j);
        const V y1 = take_q ? minus_where(y, vf1q, d1, in1) : y;
        const M in2 = nonzero(y1);
        hn::Store(d1, D(), w.rp + j);
        hn::Store(hn::IfThenElse(in2, hn::Div(y1, by2), y1), D(), w.rq + j);
        const auto one = hn::IfThenElseZero(hn::RebindMask(di, in1), hn::Set(di, 1));
        const auto two = hn::IfThenElseZero(hn::RebindMask(di, in2), hn::Set(di, 2));
        hn::Store(hn::Or(one, two), di, w.in + j);
    }
    int nb = 0, n1 = 0, n2 = 0;
    for (int j = 0; j < n; ++j) {
        a[j * s + P] = w.rp[j];
        a[j * s + Q] = w.rq[j];
        const int in = w.in[j];
        w.both[nb] = w.only1[n1] = w.only2[n2] = j;
        nb += in == 3;
        n1 += in == 1;
        n2 += in == 2;
    }
    for (int k = 0; k < nb; ++k) {
        const int j = w.both[k];
        w.start[k] = a + j * s;
        w.e1[k] = w.rp[j];
        w.e2[k] = w.rq[j];
    }
    for (int j = 0; j < n; ++j) w.nonz[j + 1] = w.in[j] >> 1;
    w.nonz[Q + 1] = 0;
    w.nonz[n + 1] = 1;
    int r0, r1;
    if (!row_span(w.t1, w.t2, s, N, &r0, &r1)) return;
    // The columns both pivots update, two row blocks at a time: the same
    // operations on each element, fewer loads of the column's entries.
    int r = r0;
    for (; r + 2 * N <= r1; r += 2 * N) {
        const V f1 = hn::Load(D(), w.f1 + r), f2 = hn::Load(D(), w.f2 + r);
        const V g1 = hn::Load(D(), w.f1 + r + N), g2 = hn::Load(D(), w.f2 + r + N);
        const V m1 = bits_at(w.t1 + r), m2 = bits_at(w.t2 + r);
        const V n1m = bits_at(w.t1 + r + N), n2m = bits_at(w.t2 + r + N);
        for (int k = 0; k < nb; ++k) {
            const REAL p1 = w.e1[k], p2 = w.e2[k];
            REAL* const x = w.start[k] + r;
            V v = hn::Load(D(), x), y = hn::Load(D(), x + N);
            v = minus_masked(v, p1, f1, m1);
            y = minus_masked(y, p1, g1, n1m);
            v = minus_masked(v, p2, f2, m2);
            y = minus_masked(y, p2, g2, n2m);
            hn::Store(v, D(), x);
            hn::Store(y, D(), x + N);
        }
    }
    for (; r < r1; r += N) {
        const V f1 = hn::Load(D(), w.f1 + r), f2 = hn::Load(D(), w.f2 + r);
        const V m1 = bits_at(w.t1 + r), m2 = bits_at(w.t2 + r);
        for (int k = 0; k < nb; ++k) {
            REAL* const x = w.start[k] + r;
            hn::Store(
                minus_masked(minus_masked(hn::Load(D(), x), w.e1[k], f1, m1), w.e2[k], f2, m2), D(),
                x);
        }
    }
    // The columns only one pivot updates.
    for (r = r0; r < r1; r += N) {
        const V f1 = hn::Load(D(), w.f1 + r), f2 = hn::Load(D(), w.f2 + r);
        const V m1 = bits_at(w.t1 + r), m2 = bits_at(w.t2 + r);
        for (int k = 0; k < n1; ++k) {
            const int j = w.only1[k];
            update_at(a + j * s + r, w.rp[j], f1, m1);
        }
        for (int k = 0; k < n2; ++k) {
            const int j = w.only2[k];
            update_at(a + j * s + r, w.rq[j], f2, m2);
        }
    }
}

HWY_INLINE bool bad_pivot(REAL pivot) {
    return pivot == 0.0f || !std::isfinite(pivot);
}

INTEGER Invert(Model& m) {
    const int n = m.NACT;
    if (n == 0) return 0;
    const int s = (n + kPad - 1) / kPad * kPad;
    Work w;
    for (int j = 0; j < n; ++j) {
        REAL* const to = w.a + j * s;
        const REAL* const from = &m.AMAT(1, j + 1);
        for (int r = 0; r < n; ++r) to[r] = from[r];
        for (int r = n; r < s; ++r) to[r] = 0.0f;
    }
    INTEGER fault = 0;
    int made = 0;  // pivots made
    while (made < n) {
        const int P = made;
        const REAL pivot1 = w.a[P * s + P];
        if (bad_pivot(pivot1)) {
            fault = P + 1;
            break;
        }
        if (P + 1 == n) {
            one_pivot(w, n, s, P);
            ++made;
            break;
        }
        // Pivot P+1 after pivot P, from the entries of rows P and P+1 in
        // columns P+1 and P as pivot P makes it.
        const int Q = P + 1;
        const REAL apq = w.a[Q * s + P];
        const bool q1 = apq != 0.0f;
        const REAL dpq = q1 ? apq / pivot1 : apq;
        const REAL f1q = w.a[P * s + Q];
        const REAL aqq = w.a[Q * s + Q];
        const REAL pivot2 = q1 && f1q != 0.0f ? aqq - dpq * f1q : aqq;
        if (bad_pivot(pivot2)) {
            one_pivot(w, n, s, P);
            ++made;
            fault = Q + 1;
            break;
        }
        two_pivots(w, n, s, P, pivot1, pivot2, dpq, q1);
        made += 2;
    }
    for (int j = 0; j < n; ++j) {
        REAL* const to = &m.AMAT(1, j + 1);
        const REAL* const from = w.a + j * s;
        for (int r = 0; r < n; ++r) to[r] = from[r];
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
    if (made > 0)
        for (int c = 1; c <= n + 1; ++c) m.NONZ(c) = w.nonz[c];
    return fault;
}

}  // namespace zef::solver::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zef::solver {

INTEGER floating_node(const model::Model& m, const bool* grounded) {
    static constexpr INTEGER (*kFor[])(const model::Model&,
                                       const bool*) = {ZEF_SIMD_TABLE(FloatingNode)};
    return kFor[simd::chosen()](m, grounded);
}

INTEGER invert_conductances(model::Model& m) {
    static constexpr INTEGER (*kFor[])(model::Model&) = {ZEF_SIMD_TABLE(Invert)};
    return kFor[simd::chosen()](m);
}

}  // namespace zef::solver
#endif
