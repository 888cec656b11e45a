// Heat loads that depend on time or temperature: heat flux tables (the
// first NVARQ of them scaled by a louver array of their node's temperature),
// switched electrical powers and thermostatic heaters.
//
// Every routine adds into a right-hand side (BVEC in steady state, Q in the
// transient) and never sets it: the solvers reset it before the loads are
// added.  Louver arrays are looked up on the user's scale: T plus TABS,
// except in the steady-state listing, where T already is on that scale.
// The heater law is the same in both solvers: QMAX at or below HTOFF - HTHYS,
// QMIN at or above HTOFF (QMIN when both hold), linear in between.
//
// All arithmetic is single precision in the order written below, but for
// the position of a power in its period (see FLUX2); AINT is std::trunc on
// a float.
#include <cmath>

#include "solver/solver.h"

namespace zef::solver {

using model::Model;

namespace {

// The louver heat flux listing: header, then one line per louver table.
void louver_header(Zef& z) {
    z.units.write(z.m.LUOUT,
                  "(/,1X,27('-'),' LOUVER HEAT FLUXES ',29('-'),/,3X,"
                  "'QTABLE    LOUVER NODE    TEMPERATURE',5X,'MULTIPLIER',5X,'HEAT FLUX',/)");
}

void louver_line(Zef& z, int j, REAL temp, REAL f, REAL heat) {
    const Model& m = z.m;
    z.units.write(m.LUOUT, "(2X,I5,8X,I5,8X,E10.3,6X,E10.3,4X,E10.3)", j, m.NODNUM(m.FLXNOD(j)),
                  temp, f, heat);
}

}  // namespace

// Steady-state heat flux tables: FLXQ(j, 1) holds table j's orbital
// average.  Any flag but 1: each table's average, times its louver value for
// the first NVARQ, added into BVEC of its node.  flag 1: the louver tables
// listed from T as it stands (the user's scale by then), nothing added; no
// header when there are no louvers.
void FLUXSS(Zef& z, INTEGER flag) {
    Model& m = z.m;
    if (flag == 1 && m.NVARQ == 0) return;
    if (flag == 1) louver_header(z);
    for (int j = 1; j <= m.NFLUX; ++j) {
        const INTEGER n = m.FLXNOD(j);
        if (flag == 1 && j > m.NVARQ) return;
        if (j > m.NVARQ) {
            m.BVEC(n) += m.FLXQ(j, 1);
        } else if (flag == 1) {
            REAL f = 0.0f;
            D11TIM(z, m.VQARR(j), m.T(n), f, 1.0f);
            louver_line(z, j, m.T(n), f, m.FLXQ(j, 1) * f);
        } else {
            REAL f = 0.0f;
            D11TIM(z, m.VQARR(j), m.T(n) + m.TABS, f, 1.0f);
            m.BVEC(n) += m.FLXQ(j, 1) * f;
        }
    }
}

// Transient heat flux tables at TORB, the time into the orbit, so the tables
// repeat every orbit: linear interpolation over the TIMES interval that ends
// at the first point not before TORB.  A table whose times all lie before
// TORB gives nothing (and is not listed).  Any flag but 1: the heat times
// its louver value added into Q; flag 1: the louver tables listed, nothing
// added, no header when there are no louvers.
void FLUX1(Zef& z, INTEGER flag) {
    Model& m = z.m;
    if (flag == 1 && m.NVARQ == 0) return;
    if (flag == 1) louver_header(z);
    for (int j = 1; j <= m.NFLUX; ++j) {
        const INTEGER n = m.FLXNOD(j);
        if (flag == 1 && j > m.NVARQ) return;
        const REAL x = m.T(n) + m.TABS;
        REAL f = 1.0f;
        if (j <= m.NVARQ) D11TIM(z, m.VQARR(j), x, f, 1.0f);
        int i = 2;
        while (i <= m.NTIMES && !(m.TIMES(i) >= m.TORB)) ++i;
        if (i > m.NTIMES) continue;
        const REAL qj = (m.TORB - m.TIMES(i - 1)) / (m.TIMES(i) - m.TIMES(i - 1)) *
                            (m.FLXQ(j, i) - m.FLXQ(j, i - 1)) +
                        m.FLXQ(j, i - 1);
        if (flag == 1)
            louver_line(z, j, x, f, qj * f);
        else
            m.Q(n) += qj * f;
    }
}

// Switched electrical powers: each is on from PWON to PWOFF (both included)
// within its own period.  The position in the period comes from the orbit
// count and the time into the orbit, in double precision, where the
// absolute problem time TIME would round: 12000/5400 in single precision
// puts orbit 3's step ending at 1200 past an off time of 1200.  The sum is
// exact in double precision for any run of a practical length and std::fmod
// always is, so a step that ends on PWON or PWOFF sees in every orbit what
// it sees in the first.  A position within 1.0E-4 of a period boundary
// counts as the end of the period.
void FLUX2(Zef& z) {
    Model& m = z.m;
    const double time = static_cast<double>(m.IORBIT - 1) * m.TSTOP + m.TORB;
    for (int p = 1; p <= m.NPOWER; ++p) {
        const double period = m.PWPER(p);
        double tau = std::fmod(time, period);
        if (tau >= -1.0E-4 && tau <= 1.0E-4) tau = period;
        if (m.PWON(p) <= tau && tau <= m.PWOFF(p)) m.Q(m.PWNOD(p)) += m.PWR(p);
    }
}

// Transient heaters: the power from the control node's temperature at the
// start of the step into HTQ and Q of the heater node; the step's length
// (TORB - TPREV) added to HTONT and its energy to HTENG whenever the power
// is not 0, partial power included.
void PHTR(Zef& z) {
    Model& m = z.m;
    for (int h = 1; h <= m.NHTR; ++h) {
        const REAL ton = m.HTOFF(h) - m.HTHYS(h);
        const REAL tc = m.T(m.HTCTL(h));
        if (ton < tc && tc < m.HTOFF(h)) {
            m.HTQ(h) = (tc - ton) * ((m.HQMIN(h) - m.HQMAX(h)) / m.HTHYS(h)) + m.HQMAX(h);
        } else {
            if (tc <= ton) m.HTQ(h) = m.HQMAX(h);
            if (tc >= m.HTOFF(h)) m.HTQ(h) = m.HQMIN(h);
        }
        m.Q(m.HTRNOD(h)) += m.HTQ(h);
        if (m.HTQ(h) != 0.0f) {
            m.HTONT(h) += m.TORB - m.TPREV;
            m.HTENG(h) += (m.TORB - m.TPREV) * m.HTQ(h);
        }
    }
}

// A steady-state heater: qnode (the heater node's right-hand side) gets the
// applied power A = |relax| x (P - qlast) + qlast, P the power the control
// temperature tctl demands, and qlast becomes A.  relax 0 means the first
// call: it becomes 0.5 and P is applied as it is.  The sign of relax is the
// direction of the last change; each reversal of direction halves it and
// flips its sign, so a heater that swings between full and minimum power
// settles in between.
void PROHTR(REAL& qnode, REAL tctl, REAL toff, REAL hys, REAL qmax, REAL qmin, REAL& qlast,
            REAL& relax) {
    const REAL ton = toff - hys;
    REAL p = 0.0f;
    if (ton < tctl && tctl < toff) {
        p = ((qmax - qmin) / hys) * (toff - tctl) + qmin;
    } else {
        if (tctl <= ton) p = qmax;
        if (tctl >= toff) p = qmin;
    }
    REAL dp = 0.0f;
    if (relax == 0.0f) {
        relax = 0.5f;
        qlast = p;
    } else {
        dp = p - qlast;
        const bool reversed = (dp > 0.0f && relax < 0.0f) || (dp < 0.0f && relax > 0.0f);
        if (reversed) relax = relax * -0.5f;
    }
    const REAL a = std::fabs(relax) * dp + qlast;
    qnode += a;
    qlast = a;
}

}  // namespace zef::solver
