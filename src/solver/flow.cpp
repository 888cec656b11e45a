// Node heat balance and the transient flow conductors.
//
// A flow conductor carries heat one way: its downstream node FLB receives
// the conductance times (upstream minus downstream temperature), and its
// upstream node FLA is left as it is.  With a third node FLC the conductance
// is scaled by that node's net conducted heat (HETBAL).  HETBAL scans the
// whole conductor tables, radiation first, and leaves flow conductors out.
//
// All arithmetic is single precision in the order written below; T^4 is
// (t * t) * (t * t).
#include "solver/solver.h"

namespace zef::solver {

using model::Model;

// qnet = the net heat into node through its radiation and linear
// conductors.  toff is what T holds above absolute: 0.0 for absolute
// temperatures, TABS for temperatures on the user's scale; only the
// fourth powers need it.
void HETBAL(Zef& z, INTEGER node, REAL& qnet, REAL toff) {
    const Model& m = z.m;
    qnet = 0.0f;
    const REAL tn = m.T(node) - toff;
    for (int k = 1; k <= m.NRAD; ++k) {
        INTEGER j = 0;
        if (m.RADA(k) == node)
            j = m.RADB(k);
        else if (m.RADB(k) == node)
            j = m.RADA(k);
        else
            continue;
        const REAL tj = m.T(j) - toff;
        qnet = ((tj * tj) * (tj * tj) - (tn * tn) * (tn * tn)) * m.GRAD(k) + qnet;
    }
    for (int k = 1; k <= m.NLIN; ++k) {
        INTEGER j = 0;
        if (m.LINA(k) == node)
            j = m.LINB(k);
        else if (m.LINB(k) == node)
            j = m.LINA(k);
        else
            continue;
        qnet = (m.T(j) - m.T(node)) * m.GLIN(k) + qnet;
    }
}

// Flow conductor heats of a transient step, from the absolute temperatures
// at its start: each added into Q of its downstream node and kept in FLQ.
// No damping here, unlike the steady-state iteration.
void FLOW1(Zef& z) {
    Model& m = z.m;
    for (int k = 1; k <= m.NFLOW; ++k) {
        const INTEGER a = m.FLA(k);
        const INTEGER b = m.FLB(k);
        REAL qf = 0.0f;
        if (m.FLC(k) != 0) {
            REAL h = 0.0f;
            HETBAL(z, m.FLC(k), h, 0.0f);
            qf = (m.FLG(k) * h) * (m.T(a) - m.T(b));
        } else {
            qf = (m.T(a) - m.T(b)) * m.FLG(k);
        }
        m.Q(b) += qf;
        m.FLQ(k) = qf;
    }
}

}  // namespace zef::solver
