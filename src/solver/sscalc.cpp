// The steady-state solver.
//
// Successive linearisation: every iteration assembles a linear conductance
// system for the non-boundary nodes (indices 1..NACT) from the temperatures
// of the start of the iteration, inverts it in place by Gauss-Jordan
// elimination and takes the new temperatures from the inverse, until the
// largest change is within SSCRIT or MAXIT iterations have run.  In
// solution mode 1 the radiation conductors are made linear and the unknowns
// are temperatures; in mode 2 the linear conductors are made radiative and
// the unknowns are fourth powers of temperatures.
//
// The elimination has no row exchanges.  A network in which some nodes have
// no path to a boundary node has a singular matrix; the solver finds such a
// node before it inverts, and stops with a report on any zero pivot, any
// negative fourth power in mode 2 and any temperature that is not a finite
// number, so nothing undefined reaches the listing or a file.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "console/screen.h"
#include "model/fintemps.h"
#include "solver/report.h"
#include "solver/solver.h"

namespace zef::solver {

using model::Model;
using namespace console;

namespace {

// Non-boundary nodes with a non-zero conductance to a boundary node.
using Grounded = bool[model::MXNODE + 1];

// Adds conductance G between a (non-boundary) and b; a boundary node b
// enters the right-hand side with its value v.
void add_conductor(Model& m, Grounded& grounded, INTEGER a, INTEGER b, REAL g, REAL v) {
    m.AMAT(a, a) += g;
    if (b <= m.NACT) {
        m.AMAT(b, b) += g;
        m.AMAT(a, b) -= g;
        m.AMAT(b, a) -= g;
    } else {
        m.BVEC(a) += g * v;
        if (g != 0.0f) grounded[a] = true;
    }
}

void assemble(Model& m, Grounded& grounded) {
    if (m.ISOLM == 1) {
        for (int k = 1; k <= m.NRAD; ++k) {
            const INTEGER a = m.RADA(k), b = m.RADB(k);
            const REAL g = (m.T(a) + m.T(b)) * (m.TWORK(a) + m.TWORK(b)) * m.GRAD(k);
            add_conductor(m, grounded, a, b, g, m.T(b));
        }
        for (int k = 1; k <= m.NLIN; ++k)
            add_conductor(m, grounded, m.LINA(k), m.LINB(k), m.GLIN(k), m.T(m.LINB(k)));
    } else {
        for (int k = 1; k <= m.NRAD; ++k) {
            const INTEGER b = m.RADB(k);
            add_conductor(m, grounded, m.RADA(k), b, m.GRAD(k), m.TWORK(b) * m.TWORK(b));
        }
        for (int k = 1; k <= m.NLIN; ++k) {
            const INTEGER a = m.LINA(k), b = m.LINB(k);
            const REAL g = m.GLIN(k) / ((m.T(a) + m.T(b)) * (m.TWORK(a) + m.TWORK(b)));
            add_conductor(m, grounded, a, b, g, m.TWORK(b) * m.TWORK(b));
        }
    }
}

// The first non-boundary node that no chain of non-zero couplings joins to a
// boundary node, or 0.  Such a node makes the matrix singular.
//
// Which nodes are reached does not depend on the order they are reached
// in: sweeps up and down the nodes take each reached node once and mark
// every node its column couples it to, a whole column at a time, until a
// sweep takes none.
[[gnu::target_clones("avx512f", "avx2", "default")]] INTEGER floating_node(
    const Model& m, const Grounded& grounded) {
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
// index of a pivot that is zero or not a finite number.  Outside this file
// only the tests call it, with their own declaration.
//
// Pivot p divides the entries of row p by the pivot, then sets every other
// element A(r,c) whose pivot-row entry A(p,c) and multiplier A(r,p) are both
// non-zero to A(r,c) - A(p,c) * A(r,p); column p becomes the inverse's, the
// unit column e(p) taken through the same steps.  Every element a pivot
// updates is computed from values that pivot does not change, so the
// updates may be made in any order; here they are made on a working copy
// (Work), row blocks of kLanes outside and the columns inside, and two
// pivots at a time: pivot p+1 is applied to each element right after pivot
// p, while it is in a register, which halves the passes over the matrix.
//
// For this the pass first brings what pivot p+1 reads up to date with pivot
// p, exactly as the one-pivot order computes it: its pivot, its multipliers
// (column p+1 after pivot p) and its pivot row (row p+1 after pivot p,
// divided).  Each other element then meets the same two operations, with
// the same operands, in the same order as it would one pivot at a time, and
// an element a pivot skips keeps its bits: the updates are selected by
// masks, never made by subtracting a zero product (x - pc*0 is not always
// x: -0, and NaN or an infinity in pc).  The result is the same to the bit
// as one pivot at a time, row by row.  When the second pivot of a pair is
// zero or not finite, the first is made alone and the routine stops there,
// every table as the one-pivot order leaves it.  The routine is built for
// wider vector units too, one chosen when the program starts: the same
// single precision operations, more elements at a time.
constexpr int kLanes = 16;
constexpr int kStrideMax = (model::MXNODE + kLanes - 1) / kLanes * kLanes;

// kLanes floats, and kLanes masks of all bits or none.
typedef REAL Vec __attribute__((vector_size(kLanes * sizeof(REAL))));
typedef std::int32_t Mask __attribute__((vector_size(kLanes * sizeof(REAL))));

// The working copy of the matrix, rows and columns from 0: column j starts
// at a + j * s, s a multiple of kLanes, so every column is walked in whole
// aligned vectors; the rows from NACT to s are zero and never updated.
// Besides it, what a pass of one or two pivots needs.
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
    // NONZ as the last pivot made leaves it, by column from 1.
    INTEGER nonz[model::MXNODE + 2];
};

// kLanes floats or masks from p, and kLanes floats to p.
template <class V>
[[gnu::always_inline]] inline void load(V& v, const void* p) {
    std::memcpy(&v, p, sizeof v);
}
[[gnu::always_inline]] inline void store(REAL* p, const Vec& v) {
    std::memcpy(p, &v, sizeof v);
}

// One pivot's update of kLanes elements v: v - pc * f where mask m is set,
// the bits of v where it is not.
[[gnu::always_inline]] inline void minus_where(Vec& v, REAL pc, const Vec& f, const Mask& m) {
    const Vec u = v - pc * f;
    v = m ? u : v;
}

// The same on the kLanes elements at x.
[[gnu::always_inline]] inline void update_at(REAL* x, REAL pc, const Vec& f, const Mask& m) {
    Vec v;
    load(v, x);
    minus_where(v, pc, f, m);
    store(x, v);
}

// The multipliers and masks of both pivots for the kLanes rows from r.
[[gnu::always_inline]] inline void load_block(const Work& w, int r, Vec& f1, Vec& f2, Mask& m1,
                                              Mask& m2) {
    load(f1, w.f1 + r);
    load(f2, w.f2 + r);
    load(m1, w.t1 + r);
    load(m2, w.t2 + r);
}

// The first and the last row where mask t (or u) is set, found from each
// end: the rows a pass updates lie between them.  *hi < 0 when none is.
[[gnu::always_inline]] inline void mask_span(const std::int32_t* t, const std::int32_t* u, int s,
                                             int* lo, int* hi) {
    int h = s - 1;
    while (h >= 0 && (t[h] | u[h]) == 0) --h;
    int l = 0;
    while (l < h && (t[l] | u[l]) == 0) ++l;
    *lo = l;
    *hi = h;
}

// Pivot P alone (from 0) on the working copy; its pivot is non-zero and
// finite.
[[gnu::always_inline]] inline void one_pivot(Work& w, int n, int s, int P) {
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
    int lo, hi;
    mask_span(w.t1, w.t1, s, &lo, &hi);
    if (hi < 0) return;
    const int r0 = lo / kLanes * kLanes, r1 = (hi / kLanes + 1) * kLanes;
    for (int r = r0; r < r1; r += kLanes) {
        Vec f1;
        Mask m1;
        load(f1, w.f1 + r);
        load(m1, w.t1 + r);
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
[[gnu::always_inline]] inline void two_pivots(Work& w, int n, int s, int P, REAL pivot1,
                                              REAL pivot2, REAL dpq, bool q1) {
    const int Q = P + 1;
    REAL* const a = w.a;
    REAL* const colp = a + P * s;
    REAL* const colq = a + Q * s;
    for (int r = 0; r < s; ++r) w.f1[r] = colp[r];
    w.f1[P] = 0.0f;
    for (int r = 0; r < s; ++r) w.t1[r] = w.f1[r] != 0.0f ? -1 : 0;
    const REAL f1q = w.f1[Q];
    const bool take_q = f1q != 0.0f;
    // The multipliers of pivot Q: column Q after pivot P (updated where
    // pivot P updates it), its row P the divided pivot-row entry.
    if (q1) {
        for (int r = 0; r < s; ++r) {
            const REAL x = colq[r];
            const REAL u = x - dpq * w.f1[r];
            w.f2[r] = w.t1[r] ? u : x;
        }
    } else {
        for (int r = 0; r < s; ++r) w.f2[r] = colq[r];
    }
    w.f2[P] = dpq;
    w.f2[Q] = 0.0f;
    for (int r = 0; r < s; ++r) w.t2[r] = w.f2[r] != 0.0f ? -1 : 0;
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
    for (int j = 0; j < n; ++j) {
        const REAL x = w.rp[j];
        const bool in1 = x != 0.0f;
        const REAL d1 = in1 ? x / pivot1 : x;
        const REAL y = w.rq[j];
        const REAL u = y - d1 * f1q;
        const REAL y1 = in1 && take_q ? u : y;
        const bool in2 = y1 != 0.0f;
        w.rp[j] = d1;
        w.rq[j] = in2 ? y1 / pivot2 : y1;
        w.in[j] = int{in1} | int{in2} << 1;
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
    for (int j = 0; j < n; ++j) w.nonz[j + 1] = w.in[j] >> 1;
    w.nonz[Q + 1] = 0;
    w.nonz[n + 1] = 1;
    int lo, hi;
    mask_span(w.t1, w.t2, s, &lo, &hi);
    if (hi < 0) return;
    const int r0 = lo / kLanes * kLanes, r1 = (hi / kLanes + 1) * kLanes;
    // The columns both pivots update, two row blocks at a time: the same
    // operations on each element, fewer loads of the column's entries.
    int r = r0;
    for (; r + 2 * kLanes <= r1; r += 2 * kLanes) {
        Vec f1, f2, g1, g2;
        Mask m1, m2, n1m, n2m;
        load_block(w, r, f1, f2, m1, m2);
        load_block(w, r + kLanes, g1, g2, n1m, n2m);
        for (int k = 0; k < nb; ++k) {
            const int j = w.both[k];
            const REAL p1 = w.rp[j], p2 = w.rq[j];
            REAL* const x = a + j * s + r;
            Vec v, y;
            load(v, x);
            load(y, x + kLanes);
            minus_where(v, p1, f1, m1);
            minus_where(y, p1, g1, n1m);
            minus_where(v, p2, f2, m2);
            minus_where(y, p2, g2, n2m);
            store(x, v);
            store(x + kLanes, y);
        }
    }
    for (; r < r1; r += kLanes) {
        Vec f1, f2;
        Mask m1, m2;
        load_block(w, r, f1, f2, m1, m2);
        for (int k = 0; k < nb; ++k) {
            const int j = w.both[k];
            REAL* const x = a + j * s + r;
            Vec v;
            load(v, x);
            minus_where(v, w.rp[j], f1, m1);
            minus_where(v, w.rq[j], f2, m2);
            store(x, v);
        }
    }
    // The columns only one pivot updates.
    for (r = r0; r < r1; r += kLanes) {
        Vec f1, f2;
        Mask m1, m2;
        load_block(w, r, f1, f2, m1, m2);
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

bool bad_pivot(REAL pivot) {
    return pivot == 0.0f || !std::isfinite(pivot);
}

// The inversion, built for each vector unit; invert_conductances below is
// its plain entry, which every compiler can call from another file.
[[gnu::target_clones("avx512f", "avx2", "default")]] INTEGER invert_cloned(Model& m) {
    const int n = m.NACT;
    if (n == 0) return 0;
    const int s = (n + kLanes - 1) / kLanes * kLanes;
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

}  // namespace

INTEGER invert_conductances(Model& m) {
    return invert_cloned(m);
}

namespace {

enum class Fault { None, Floating, ZeroPivot, NegativePower, NotFinite };

// Reports a network the solver cannot carry on with, with the node and the
// iteration; the final temperatures file stays empty.
void report(Zef& z, Fault fault, INTEGER node) {
    const Model& m = z.m;
    const std::string number = fortio::write_string("(I6)", m.NODNUM(node)).front();
    std::string what;
    switch (fault) {
        case Fault::Floating: what = "NODE" + number + " HAS NO PATH TO A BOUNDARY NODE"; break;
        case Fault::ZeroPivot:
            what = "ZERO PIVOT ON NODE" + number + ": THE NETWORK CANNOT BE SOLVED";
            break;
        case Fault::NegativePower:
            what = "NEGATIVE FOURTH POWER OF TEMPERATURE ON NODE" + number;
            break;
        default: what = "TEMPERATURE OF NODE" + number + " IS NOT A FINITE NUMBER";
    }
    report_stop(z, what, what,
                "STEADY STATE SOLUTION STOPPED IN ITERATION" +
                    fortio::write_string("(I4)", m.ITER).front() +
                    " - NO FINAL TEMPERATURES WRITTEN");
}

// One iteration; the fault found, if any, and its node.
Fault iterate(Zef& z, INTEGER& node) {
    Model& m = z.m;
    m.DTMAX = 0.0f;
    VARG2(z);
    VARR2(z, 0);
    for (int i = 1; i <= m.NACT; ++i) {
        m.BVEC(i) = m.Q(i);
        m.TWORK(i) = m.T(i) * m.T(i);
    }
    for (int j = 1; j <= m.NACT; ++j) {
        REAL* const col = &m.AMAT(1, j);
        for (int i = 0; i < m.NACT; ++i) col[i] = 0.0f;
    }
    FLUXSS(z, 0);
    for (int k = 1; k <= m.NFLOW; ++k) {
        REAL qf;
        if (m.FLC(k) != 0) {
            REAL h = 0.0f;
            HETBAL(z, m.FLC(k), h, 0.0f);
            qf = m.FLG(k) * h * (m.T(m.FLA(k)) - m.T(m.FLB(k)));
        } else {
            qf = (m.T(m.FLA(k)) - m.T(m.FLB(k))) * m.FLG(k);
        }
        if (m.ITER == 1) m.FLQ(k) = qf;
        const REAL qd = m.FLRLX * qf + (1.0f - m.FLRLX) * m.FLQ(k);
        m.BVEC(m.FLB(k)) += qd;
        m.FLQ(k) = qd;
    }
    for (int h = 1; h <= m.NHTR; ++h)
        PROHTR(m.BVEC(m.HTRNOD(h)), m.T(m.HTCTL(h)), m.HTOFF(h), m.HTHYS(h), m.HQMAX(h), m.HQMIN(h),
               m.HTQLST(h), m.HTRLXF(h));
    Grounded grounded = {};
    assemble(m, grounded);

    if ((node = floating_node(m, grounded)) != 0) return Fault::Floating;
    if ((node = invert_conductances(m)) != 0) return Fault::ZeroPivot;

    const int n = m.NACT;
    // TWORK(i) = sum over j = 1..n of AMAT(i, j) * BVEC(j), each row's sum
    // taken in increasing j, the rows side by side down each column.
    {
        REAL s[model::MXNODE];
        for (int i = 0; i < n; ++i) s[i] = 0.0f;
        for (int j = 1; j <= n; ++j) {
            const REAL* const col = &m.AMAT(1, j);
            const REAL b = m.BVEC(j);
            for (int i = 0; i < n; ++i) s[i] += col[i] * b;
        }
        for (int i = 1; i <= n; ++i) m.TWORK(i) = s[i - 1];
    }
    if (m.ISOLM == 2) {
        for (int i = 1; i <= n; ++i) {
            if (m.TWORK(i) < 0.0f) {
                node = i;
                return Fault::NegativePower;
            }
            m.TWORK(i) = std::pow(m.TWORK(i), 0.25f);
        }
    }
    for (int i = 1; i <= n; ++i) {
        if (!std::isfinite(m.TWORK(i))) {
            node = i;
            return Fault::NotFinite;
        }
    }
    m.DTSGN = 0.0f;
    for (int i = 1; i <= n; ++i) {
        const REAL d = m.T(i) - m.TWORK(i);
        if (std::fabs(d) > m.DTMAX) {
            m.DTMAX = std::fabs(d);
            m.DTSGN = d;
            m.IMAX = i;
        }
        m.T(i) = m.TWORK(i);
    }
    return Fault::None;
}

}  // namespace

void steady_results(Zef& z) {
    Model& m = z.m;
    CHGSCR(z.units, 0);
    CURSOR(z.units, 10, 25);
    z.units.write(m.LUCON, "('&','Final Steady State Temperatures')");
    z.units.write(
        m.LUOUT,
        "(/,/,/,2(1X,78('*'),/),/,/,' AFTER',I4,' ITERATIONS, THE MAX ','TEMP DIFF WAS ',E10.4,"
        "' ON NODE',I6,/,1X,78('-'))",
        m.ITER, m.DTMAX, m.NODNUM(m.IMAX));
    CURSOR(z.units, 11, 2);
    z.units.write(m.LUCON, "('&',78('-'))");
    CURSOR(z.units, 11, 1);

    for (int i = 1; i <= m.NTOT; ++i) m.T(i) = m.T(i) + m.TABS;
    model::write_final_temperatures(z.units, m.LUFIN, m);
    if (m.IOCONV == 1) {
        for (int i = 1; i <= m.NTOT; ++i) m.T(i) = (m.T(i) - 32.0f) / 1.8f;
        z.units.write(m.LUOUT, "(/,10X,' STEADY STATE TEMPERATURES, DEGREES CENTIGRADE',/,/)");
    } else {
        z.units.write(m.LUOUT, "(/,20X,' STEADY STATE TEMPERATURES',/,/)");
    }
    fortio::OutList pairs;
    for (int i = 1; i <= m.NTOT; ++i) pairs.add(m.NODNUM(i)).add(m.T(i));
    z.units.write_list(m.LUOUT, "(5(I6,F9.3))", pairs);
    VARR2(z, 1);
    FLUXSS(z, 1);
    show_temperature_pages(z, m.T);
    if (m.IOCONV == 1)
        for (int i = 1; i <= m.NTOT; ++i) m.T(i) = m.T(i) * 1.8f + 32.0f;
}

bool SSCALC(Zef& z) {
    Model& m = z.m;
    // The dense matrix of the classic size, whole before any column of it
    // is walked through a pointer; larger models are solved by Newton's method.
    if (m.NTOT > model::MXNODE) model::bad_index(m.NTOT, model::MXNODE);
    m.AMAT.reserve();
    CHGSCR(z.units, 7);
    m.NPAGE = m.NTOT / kPageNodes;
    if (m.NTOT % kPageNodes != 0) ++m.NPAGE;
    for (int i = 1; i <= m.NTOT; ++i) m.TWORK(i) = m.T(i) * m.T(i);
    // When no temperature changes at all the node reported is the first.
    m.IMAX = 1;

    for (m.ITER = 1; m.ITER <= m.MAXIT; ++m.ITER) {
        INTEGER node = 0;
        const Fault fault = iterate(z, node);
        if (fault != Fault::None) {
            report(z, fault, node);
            return false;
        }
        CURSOR(z.units, 8, 24);
        z.units.write(m.LUCON, "('&',I4)", m.ITER);
        CURSOR(z.units, 8, 67);
        z.units.write(m.LUCON, "('&',E10.3)", m.DTSGN);
        if (z.run_watch != nullptr) z.run_watch->advanced(z);
        if (m.DTMAX > 0.0f) {
            m.FLRLX = 0.02f * m.FLDAMP * std::pow(m.DTMAX, -0.6f);
            if (m.FLRLX > 1.0f) m.FLRLX = 1.0f;
        }
        if (m.DTMAX <= m.SSCRIT) break;
    }
    // The deck's scale must hold every result too.
    for (int i = 1; i <= m.NTOT; ++i) {
        if (!std::isfinite(m.T(i) + m.TABS)) {
            report(z, Fault::NotFinite, i);
            return false;
        }
    }
    // Stopped by the iteration limit: said on the screen below the count,
    // while the listing's " AFTER" line carries MAXIT + 1.
    if (m.ITER > m.MAXIT) {
        CURSOR(z.units, 9, 24);
        z.units.write(m.LUCON, "('&NOT CONVERGED')");
    }

    steady_results(z);
    return true;
}

}  // namespace zef::solver
