// No-mass node relaxation.
//
// The arithmetic nodes (indices NDIFF+1..NACT) have no capacitance, so after
// every explicit step each is put into balance with the latest temperatures
// of its neighbours,
//
//     GRSUM x^4 + GLSUM x = S,   S = sum GLIN T(j) + sum GRAD T(j)^4 + Q,
//
// node after node, every new temperature stored at once so that the nodes
// after it in the same sweep use it (Gauss-Seidel).  Sweeps repeat until the
// largest change of a sweep is within RELAX.  Each sweep starts its largest
// change at 1.0E-10, so a RELAX below that can never be met.
//
// The node lists are walked from where the explicit step left the cursors
// NLLIST and NRLIST, at the first entries of node NDIFF+1, every sweep from
// there; the sweeps go over the packed lists of the run, and the cursors
// are left where a walk of LLIST and RLIST leaves them.
//
// A node with both kinds of conductor is solved in closed form (Ferrari,
// through the resolvent cubic), in single precision throughout, in the order
// written; the scale factors 2.0E18, 3.0E12 and 1.0E6 keep p^4 and c^3 inside
// the float range.  Nothing undefined is computed: a node with no
// conductance, a heat balance that asks a radiating node for a negative
// x^4, and a root whose argument is negative or not finite end the call
// with a NodeFault naming the node, whose temperature is left as it was.
// A node with linear conductors only may go below zero: its balance is
// linear and always has its root.  Where the linear conductance is of the
// order of 1.0E-4 of the radiation's linearised one (4 GRSUM T^3) or less,
// the resolvent's small root rounds below zero in single precision; it is
// taken as 0, its limit, which gives the radiation-only balance, instead of
// the square root of a negative number.
#include <cmath>
#include <optional>

#include "console/screen.h"
#include "solver/solver.h"

namespace zef::solver {

using model::Model;

namespace {

constexpr int kSweeps = 30;

// An argument a square or cube root may take: finite and not negative.
bool root_argument(REAL v) {
    return std::isfinite(v) && v >= 0.0f;
}

// The temperature x of a node with radiation sum gr and linear sum gl that
// balances the heat s.
NodeFault::Kind balance(REAL gr, REAL gl, REAL s, REAL& x) {
    if (gr == 0.0f && gl == 0.0f) return NodeFault::NoConductance;
    REAL r;
    if (gr == 0.0f) {
        r = s / gl;
    } else if (gl == 0.0f) {
        const REAL q = s / gr;
        if (!root_argument(q)) return NodeFault::NoRoot;
        r = std::pow(q, 0.25f);
    } else {
        // x^4 + p x + c = 0; with c > 0 every real root is negative.
        const REAL p = gl / gr;
        const REAL c = -s / gr;
        if (c > 0.0f) return NodeFault::NoRoot;
        const REAL a = p * p / 2.0E18f;
        const REAL w = 4.0f * c / 3.0E12f;
        const REAL b = -(w * w * w);
        const REAL d = a * a + b;
        if (!root_argument(d)) return NodeFault::NoRoot;
        const REAL u = std::sqrt(d) + a;
        if (!root_argument(u)) return NodeFault::NoRoot;
        const REAL m = std::pow(u, 0.33333334f) * 1.0E6f;
        if (m == 0.0f) return NodeFault::NoRoot;  // p and c vanish in float: 0/0 below
        REAL z = 4.0f * c / 3.0f / m + m;
        if (!std::isfinite(z)) return NodeFault::NoRoot;
        // Where the linear conductance is negligible beside the radiation the
        // resolvent's small root can round below zero; 0 is its limit there
        // and gives the radiation-only balance.
        if (z < 0.0f) z = 0.0f;
        const REAL h = std::sqrt(z) / -2.0f;
        const REAL k = z / -4.0f;
        const REAL e = z * z / 4.0f - c;
        if (!root_argument(e)) return NodeFault::NoRoot;
        const REAL v = std::sqrt(e) + k;
        if (!root_argument(v)) return NodeFault::NoRoot;
        r = std::sqrt(v) + h;
    }
    if (!std::isfinite(r)) return NodeFault::NoRoot;
    x = r;
    return NodeFault::None;
}

// One sweep over the arithmetic nodes, over their packed lists; the
// largest change goes to dtmax.  On a fault the node is returned and the
// cursors are left past its entries, as the walk of LLIST leaves them.
NodeFault sweep(Model& m, const NodeLists& lists, REAL& dtmax) {
    dtmax = 1.0E-10f;
    REAL* const t = &m.T(1);
    REAL* const tnew = &m.TNEW(1);
    const REAL* const q = &m.Q(1);
    const REAL* const grsum = &m.GRSUM(1);
    const REAL* const glsum = &m.GLSUM(1);
    const NodeLists::Entry* const lin = lists.lin.data();
    const NodeLists::Entry* const rad = lists.rad.data();
    for (int i = m.NDIFF + 1; i <= m.NDIFF + m.NARITH; ++i) {
        REAL sl = 0.0f;
        for (INTEGER e = lists.lbeg[i]; e < lists.lbeg[i + 1]; ++e) sl += lin[e].g * t[lin[e].j];
        REAL sr = 0.0f;
        for (INTEGER e = lists.rbeg[i]; e < lists.rbeg[i + 1]; ++e) {
            const REAL tj = t[rad[e].j];
            sr += (tj * tj) * (tj * tj) * rad[e].g;
        }
        const REAL s = sl + sr + q[i - 1];
        REAL x = 0.0f;
        const NodeFault::Kind kind = balance(grsum[i - 1], glsum[i - 1], s, x);
        if (kind != NodeFault::None) {
            m.NLLIST = lists.lbeg[i + 1] + 1;
            m.NRLIST = lists.rbeg[i + 1] + 1;
            return NodeFault{kind, i};
        }
        tnew[i - 1] = x;
        const REAL change = std::fabs(x - t[i - 1]);
        if (change > dtmax) dtmax = change;
        t[i - 1] = x;
    }
    m.NLLIST = lists.lbeg[m.NACT + 1] + 1;
    m.NRLIST = lists.rbeg[m.NACT + 1] + 1;
    return NodeFault{};
}

// After 30 sweeps short of RELAX: the warning on the console and in the
// listing, then the question until it is answered 1 or 2.  Returns on 1;
// on 2 the listing says so and the program stops.  The end of console input
// at the question is taken as 2, and stops the program as the end of input.
void ask_to_go_on(Zef& z, REAL dtmax) {
    Model& m = z.m;
    console::CURSOR(z.units, 17, 1);
    z.units.write(m.LUCON,
                  "('& *** WARNING ---> NO-MASS NODE TEMPERATURES HAVE',' NOT CONVERGED',/,"
                  "'                   MAX TEMP DIFFERENCE IS ',F10.5,/)",
                  dtmax);
    z.units.write(m.LUOUT,
                  "(/,' *** WARNING ---> NO-MASS NODE TEMPERATURES HAVE',' NOT CONVERGED',/,"
                  "'                   MAX TEMP DIFFERENCE IS ',F10.5,/)",
                  dtmax);
    INTEGER answer = 0;
    std::optional<fortio::ProgramStop> ended;
    while (answer != 1 && answer != 2) {
        console::CURSOR(z.units, 20, 1);
        z.units.write(m.LUCON, "('&',70(' '))");
        console::CURSOR(z.units, 20, 1);
        z.units.write(m.LUCON, "('& DO YOU WANT TO LOOP ANOTHER 30 TIMES (1=Y/2=N)? ')");
        answer = 0;
        try {
            if (!z.units.read(m.LUCON, "(I5)", answer).ok()) answer = 0;
        } catch (const fortio::ProgramStop& s) {
            if (s.status() != fortio::kStopEndOfInput) throw;
            ended = s;
            answer = 2;
        }
    }
    for (int row = 17; row <= 24; ++row) {
        console::CURSOR(z.units, row, 1);
        console::DLINE(z.units);
    }
    if (answer == 2) {
        z.units.write(m.LUOUT, "(/,' *** ERROR ---> NO-MASS NODES TEMPS HAVE NOT',' CONVERGED')");
        if (ended) throw *ended;
        throw fortio::ProgramStop(fortio::kStopFatal, "");
    }
    z.units.write(m.LUOUT, "(/,' *** WARNING ---> LOOPING AN EXTRA 30 TIMES')");
}

}  // namespace

// SS1: the arithmetic nodes balanced against the diffusion and boundary
// temperatures of the step just made.  Up to 30 sweeps, then the user is
// asked whether to make 30 more; the answer 2 stops the program
// (ProgramStop, kStopFatal; the end of console input, kStopEndOfInput).
// Returns NodeFault{} when converged, or the first node that cannot be
// balanced (NoConductance: both sums zero; NoRoot: no real non-negative
// root), the sweep stopped there and that node's T and TNEW unchanged.
NodeFault SS1(Zef& z, NodeLists& lists) {
    Model& m = z.m;
    while (true) {
        REAL dtmax = 0.0f;
        for (int n = 1; n <= kSweeps; ++n) {
            ++lists.sweeps;
            const NodeFault f = sweep(m, lists, dtmax);
            if (f.kind != NodeFault::None) return f;
            if (dtmax <= m.RELAX) return NodeFault{};
        }
        ask_to_go_on(z, dtmax);
    }
}

NodeFault SS1(Zef& z) {
    NodeLists lists;
    lists.build(z.m, z.m.NDIFF + 1, z.m.NLLIST, z.m.NRLIST);
    return SS1(z, lists);
}

}  // namespace zef::solver
