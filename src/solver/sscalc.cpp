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
INTEGER floating_node(const Model& m, const Grounded& grounded) {
    const int n = m.NACT;
    bool reached[model::MXNODE + 1] = {};
    INTEGER queue[model::MXNODE];
    int head = 0, tail = 0;
    for (int i = 1; i <= n; ++i) {
        if (grounded[i]) {
            reached[i] = true;
            queue[tail++] = i;
        }
    }
    while (head < tail) {
        const INTEGER i = queue[head++];
        for (int j = 1; j <= n; ++j) {
            if (j != i && !reached[j] && m.AMAT(j, i) != 0.0f) {
                reached[j] = true;
                queue[tail++] = j;
            }
        }
    }
    for (int i = 1; i <= n; ++i)
        if (!reached[i]) return i;
    return 0;
}

// Gauss-Jordan inversion in place, pivots on the diagonal in order, zero
// entries of the pivot row and zero multipliers skipped.  Returns 0, or the
// index of a pivot that is zero or not a finite number.
//
// Every element a pivot updates is computed from values that pivot does not
// change (the pivot row and the pivot column), so the updates may be made in
// any order: they are made column by column down the contiguous rows, each
// element as A(r,c) - A(p,c) * A(r,p), only in the columns whose pivot-row
// entry is non-zero and only in the rows whose multiplier is non-zero.  The
// result is the same to the bit as row by row.  The routine is also built
// for wider vector units, one chosen when the program starts: the same
// single precision operations, more elements at a time.
[[gnu::target_clones("avx512f", "avx2", "default")]] INTEGER invert(Model& m) {
    const int n = m.NACT;
    if (n == 0) return 0;
    // A column holds rows rows; they are updated in blocks of kLane, the
    // rows of a block outside the updated ones (and those beyond n) written
    // back with their own bits.
    constexpr int rows = decltype(m.AMAT)::rows();
    constexpr int kLane = 8;
    // The multipliers of the pivot, by row from 0, 0 on the pivot row.
    REAL f[rows] = {};
    std::uint32_t take[rows] = {};  // all bits set where f is non-zero
    INTEGER cols[rows + 1];         // the columns whose pivot-row entry is non-zero
    REAL* const aux = &m.AMAT(1, n + 1);
    for (int p = 1; p <= n; ++p) {
        for (int i = 0; i < n; ++i) aux[i] = 0.0f;
        aux[p - 1] = 1.0f;
        const REAL pivot = m.AMAT(p, p);
        if (pivot == 0.0f || !std::isfinite(pivot)) return p;
        int ncols = 0;
        for (int c = 1; c <= n + 1; ++c) {
            if (c == p) continue;
            if (m.AMAT(p, c) != 0.0f) {
                m.AMAT(p, c) = m.AMAT(p, c) / pivot;
                m.NONZ(c) = 1;
                cols[ncols++] = c;
            } else {
                m.NONZ(c) = 0;
            }
        }
        m.AMAT(p, p) = 1.0f;
        m.NONZ(p) = 0;
        // The rows to update lie between the first and the last non-zero
        // multiplier; zeros between them are skipped by the select below.
        const REAL* const pcol = &m.AMAT(1, p);
        int lo = n, hi = -1;
        for (int r = 0; r < n; ++r) {
            const REAL fr = r == p - 1 ? 0.0f : pcol[r];
            f[r] = fr;
            take[r] = fr != 0.0f ? ~std::uint32_t{0} : 0;
            if (fr != 0.0f) {
                if (lo == n) lo = r;
                hi = r;
            }
        }
        if (hi < 0) ncols = 0;
        const int first = lo / kLane * kLane;
        const int end = std::min((hi / kLane + 1) * kLane, rows);
        const int blocks_end = first + (end - first) / kLane * kLane;
        for (int k = 0; k < ncols; ++k) {
            REAL* const col = &m.AMAT(1, cols[k]);
            const REAL pc = col[p - 1];
            // The update is computed for every row and its bits kept where
            // the multiplier is non-zero: a select without branches, which
            // the compiler vectorises.
            auto update = [&](int r) {
                const auto updated = std::bit_cast<std::uint32_t>(col[r] - pc * f[r]);
                const auto old = std::bit_cast<std::uint32_t>(col[r]);
                col[r] = std::bit_cast<REAL>((updated & take[r]) | (old & ~take[r]));
            };
            for (int b = first; b < blocks_end; b += kLane)
                for (int r = b; r < b + kLane; ++r) update(r);
            for (int r = blocks_end; r < end; ++r) update(r);
        }
        REAL* const out = &m.AMAT(1, p);
        for (int i = 0; i < n; ++i) out[i] = aux[i];
    }
    return 0;
}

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
    if ((node = invert(m)) != 0) return Fault::ZeroPivot;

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
