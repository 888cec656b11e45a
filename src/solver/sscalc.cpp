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
// number, so nothing undefined reaches the listing or a file.  The search
// and the inversion are vector kernels (solver/kernels.h).
#include <algorithm>
#include <cmath>

#include "console/screen.h"
#include "model/fintemps.h"
#include "solver/kernels.h"
#include "solver/report.h"
#include "solver/solver.h"

namespace zef::solver {

using model::Model;
using namespace console;

namespace {

// Non-boundary nodes with a non-zero conductance to a boundary node.
using Grounded = bool[model::MXNODE + 1];

// The matrix and right-hand side the conductors are added into, through
// plain pointers: every node index is checked once, as it is taken.
struct System {
    REAL* a;
    REAL* b;
    INTEGER nact;
    Grounded& grounded;

    REAL& at(INTEGER r, INTEGER c) const {
        constexpr std::size_t kRows = decltype(model::WORK::AMAT)::rows();
        return a[static_cast<std::size_t>(c - 1) * kRows + static_cast<std::size_t>(r - 1)];
    }
};

// Adds conductance G between a (non-boundary) and b; a boundary node b
// enters the right-hand side with its value v.
void add_conductor(const System& sys, INTEGER a, INTEGER b, REAL g, REAL v) {
    if (a < 1 || a > model::MXNODE) model::bad_index(a, model::MXNODE);
    if (b < 1 || b > model::MXNODE) model::bad_index(b, model::MXNODE);
    sys.at(a, a) += g;
    if (b <= sys.nact) {
        sys.at(b, b) += g;
        sys.at(a, b) -= g;
        sys.at(b, a) -= g;
    } else {
        sys.b[a - 1] += g * v;
        if (g != 0.0f) sys.grounded[a] = true;
    }
}

void assemble(Model& m, Grounded& grounded) {
    const System sys{&m.AMAT(1, 1), &m.BVEC(1), m.NACT, grounded};
    if (m.ISOLM == 1) {
        for (int k = 1; k <= m.NRAD; ++k) {
            const INTEGER a = m.RADA(k), b = m.RADB(k);
            const REAL g = (m.T(a) + m.T(b)) * (m.TWORK(a) + m.TWORK(b)) * m.GRAD(k);
            add_conductor(sys, a, b, g, m.T(b));
        }
        for (int k = 1; k <= m.NLIN; ++k)
            add_conductor(sys, m.LINA(k), m.LINB(k), m.GLIN(k), m.T(m.LINB(k)));
    } else {
        for (int k = 1; k <= m.NRAD; ++k) {
            const INTEGER b = m.RADB(k);
            add_conductor(sys, m.RADA(k), b, m.GRAD(k), m.TWORK(b) * m.TWORK(b));
        }
        for (int k = 1; k <= m.NLIN; ++k) {
            const INTEGER a = m.LINA(k), b = m.LINB(k);
            const REAL g = m.GLIN(k) / ((m.T(a) + m.T(b)) * (m.TWORK(a) + m.TWORK(b)));
            add_conductor(sys, a, b, g, m.TWORK(b) * m.TWORK(b));
        }
    }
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

// One iteration; the fault found, if any, and its node.  reach holds how
// the last search for a node with no path to a boundary node reached them.
Fault iterate(Zef& z, INTEGER& node, Reached& reach) {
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

    if ((node = floating_node(m, grounded, reach)) != 0) return Fault::Floating;
    const int n = m.NACT;
    // Only the inverse's columns of a non-zero right-hand side are needed:
    // a finite entry times a zero adds a zero, which leaves every partial
    // sum below as it is (none is -0: the sums start at +0).
    bool needed[model::MXNODE];
    for (int j = 0; j < n; ++j) needed[j] = m.BVEC(j + 1) != 0.0f;
    bool left_out = false;
    if ((node = invert_conductances(m, needed, left_out)) != 0) return Fault::ZeroPivot;

    // TWORK(i) = sum over j = 1..n of AMAT(i, j) * BVEC(j), each row's sum
    // taken in increasing j, the rows side by side down each column.
    {
        REAL s[model::MXNODE];
        for (int i = 0; i < n; ++i) s[i] = 0.0f;
        for (int j = 1; j <= n; ++j) {
            if (left_out && !needed[j - 1]) continue;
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
    if (!z.units.drops(m.LUOUT)) {
        fortio::OutList pairs;
        for (int i = 1; i <= m.NTOT; ++i) pairs.add(m.NODNUM(i)).add(m.T(i));
        z.units.write_list(m.LUOUT, "(5(I6,F9.3))", pairs);
    }
    VARR2(z, 1);
    FLUXSS(z, 1);
    if (z.screen_shown) show_temperature_pages(z, m.T);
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

    Reached reach;
    for (m.ITER = 1; m.ITER <= m.MAXIT; ++m.ITER) {
        INTEGER node = 0;
        const Fault fault = iterate(z, node, reach);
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
