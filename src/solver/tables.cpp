// Property array lookup and the variable conductors.
//
// A property array is eight (X, Y) points, X a temperature on the user's
// scale.  The variable conductors keep their array number, multiplier and
// conductor slot; before each iteration or step their conductance is looked
// up again from the current temperatures, which are absolute, so TABS is
// added before the lookup.  The transient forms (VARG, VARR) keep GLSUM and
// GRSUM equal to the conductances in the tables by taking the old value out
// and the new one in; the steady-state forms leave the sums alone.
//
// All arithmetic is single precision in the order written below.
#include <cstdlib>

#include "solver/solver.h"

namespace zef::solver {

using model::Model;

// Sets y to array n's value at x times f: linear interpolation between the
// points, the first or last value held below or above them.  Points not
// given in the deck are zeros, so a short array ends in X(8) = 0 and any x
// above X(1) and not below 0 gives Y(8).  Between X(k-1) < x < X(k) the
// divisor is positive, whatever order the points are in.
void D11TIM(Zef& z, INTEGER n, REAL x, REAL& y, REAL f) {
    const Model& m = z.m;
    if (m.ARRX(n, 1) >= x) {
        y = m.ARRY(n, 1) * f;
        return;
    }
    if (m.ARRX(n, 8) <= x) {
        y = m.ARRY(n, 8) * f;
        return;
    }
    for (int k = 2; k <= 8; ++k) {
        const REAL d = x - m.ARRX(n, k);
        if (d < 0.0f) {
            y = ((x - m.ARRX(n, k - 1)) * (m.ARRY(n, k) - m.ARRY(n, k - 1)) /
                     (m.ARRX(n, k) - m.ARRX(n, k - 1)) +
                 m.ARRY(n, k - 1)) *
                f;
            return;
        }
        if (d == 0.0f) {
            y = m.ARRY(n, k) * f;
            return;
        }
    }
}

namespace {

// Variable linear conductor v: the array at the mean temperature of its
// two ends, on the user's scale, times the multiplier; with sums, GLSUM of
// both ends follows the change.
void variable_linear(Zef& z, int v, bool sums) {
    Model& m = z.m;
    const INTEGER k = m.VGSLOT(v);
    const INTEGER a = m.LINA(k);
    const INTEGER b = m.LINB(k);
    const REAL x = (m.T(a) + m.T(b)) / 2.0f + m.TABS;
    if (sums) {
        m.GLSUM(a) -= m.GLIN(k);
        m.GLSUM(b) -= m.GLIN(k);
    }
    D11TIM(z, m.VGARR(v), x, m.GLIN(k), m.VGMULT(v));
    if (sums) {
        m.GLSUM(a) += m.GLIN(k);
        m.GLSUM(b) += m.GLIN(k);
    }
}

// The louver radiation conductors: with flag 1 the listing, otherwise the
// new conductances into GRAD (and GRSUM with sums).  The control node is
// the first end when the array number is positive, the second when it is
// negative.  absolute: T is absolute, so TABS is added before the lookup.
void variable_radiation(Zef& z, INTEGER flag, bool absolute, bool sums) {
    Model& m = z.m;
    if (m.NVARR == 0) return;
    if (flag == 1)
        z.units.write(m.LUOUT,
                      "(/,1X,22('-'),' LOUVER RADIATION CONDUCTORS ',24('-'),/,7X,"
                      "'from NODE    to NODE',7X,'AREA',7X,'MULTIPLIER',8X,'RAD',/)");
    for (int v = 1; v <= m.NVARR; ++v) {
        const INTEGER n = m.VRARR(v);
        const INTEGER k = m.VRSLOT(v);
        const INTEGER a = m.RADA(k);
        const INTEGER b = m.RADB(k);
        REAL x = n > 0 ? m.T(a) : m.T(b);
        if (absolute) x = x + m.TABS;
        REAL g = 0.0f;
        D11TIM(z, std::abs(n), x, g, m.VRMULT(v));
        if (flag == 1) {
            // The table value is G over the area; an area of 0 shows it
            // looked up alone rather than 0/0.
            REAL value = 0.0f;
            if (m.VRMULT(v) != 0.0f)
                value = g / m.VRMULT(v);
            else
                D11TIM(z, std::abs(n), x, value, 1.0f);
            z.units.write(m.LUOUT, "(10X,I5,5X,I5,5X,E10.3,5X,E10.3,5X,E10.3)", m.NODNUM(a),
                          m.NODNUM(b), m.VRMULT(v) / m.SIGMA, value, g);
        } else if (sums) {
            m.GRSUM(a) -= m.GRAD(k);
            m.GRSUM(b) -= m.GRAD(k);
            m.GRAD(k) = g;
            m.GRSUM(a) += g;
            m.GRSUM(b) += g;
        } else {
            m.GRAD(k) = g;
        }
    }
}

}  // namespace

// Variable linear conductors of a transient step: GLIN of each slot from the
// temperatures, GLSUM kept current.
void VARG(Zef& z) {
    for (int v = 1; v <= z.m.NVARG; ++v) variable_linear(z, v, true);
}

// Variable linear conductors of a steady-state iteration: GLIN only.
void VARG2(Zef& z) {
    for (int v = 1; v <= z.m.NVARG; ++v) variable_linear(z, v, false);
}

// Variable radiation conductors of a transient step.  flag 1: list them
// (area, table value, conductance) and change nothing; any other flag: GRAD
// and GRSUM from the temperatures.
void VARR(Zef& z, INTEGER flag) {
    variable_radiation(z, flag, true, true);
}

// Variable radiation conductors of a steady-state iteration, GRAD only.
// flag 1 lists them from T as it stands: the solver has put T on the user's
// scale by then.
void VARR2(Zef& z, INTEGER flag) {
    variable_radiation(z, flag, flag != 1, false);
}

}  // namespace zef::solver
