// The heat-balance dump that follows a steady-state run: for every node its
// impressed heat, the heat each attached linear, radiation and flow conductor
// carries into it, its heater power and the imbalance left over; at the end
// the largest imbalance of a non-boundary node.
//
// The steady-state solver leaves T on the user's scale, so every temperature
// is listed as it stands and TABS is taken off wherever the law needs
// absolute ones (the conductor heats, the third node of a flow conductor).
// Radiation conductances are held times SIGMA; the dump lists the deck's
// value and shows the conductor number negative.  Flow heats are computed
// afresh from the final temperatures, without the iteration's damping.
// Sums are single precision, evaluated in the order given.
#include <cmath>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "output/output.h"
#include "solver/solver.h"

namespace zef::output {

using model::Model;

namespace {

// The four-character word of a node's kind.
std::string_view type_word(const Model& m, INTEGER i) {
    if (i <= m.NDIFF) return "DIFF";
    if (i <= m.NACT) return "ARTH";
    return "BOUN";
}

// One line of GDUMP: conductor k of the table, which has node at one end.
void dump_conductor(Zef& z, INTEGER node, INTEGER k, const model::Tab<INTEGER, model::MXCOND>& na,
                    const model::Tab<INTEGER, model::MXCOND>& nb,
                    const model::Tab<REAL, model::MXCOND>& g, std::string_view kind, bool linear,
                    REAL& qsum) {
    const Model& m = z.m;
    const INTEGER j = na(k) == node ? nb(k) : na(k);
    const REAL tj = m.T(j) - m.TABS;
    const REAL tn = m.T(node) - m.TABS;
    REAL qk = 0;
    REAL value = 0;
    INTEGER number = k;
    if (linear) {
        qk = (tj - tn) * g(k);
        value = g(k);
    } else {
        qk = ((tj * tj) * (tj * tj) - (tn * tn) * (tn * tn)) * g(k);
        value = g(k) / m.SIGMA;
        number = -k;
    }
    qsum += qk;
    // A conductor number beyond the I4 field (a large model's) widens it.
    if (number >= -999 && number <= 9999)
        z.units.write(m.LUOUT, "(10X,A4,1X,I5,2X,F7.2,1X,E10.3,2X,I4,3X,A4,1X,E11.4)",
                      type_word(m, j), m.NODNUM(j), m.T(j), value, number, kind, qk);
    else
        z.units.write(m.LUOUT, "(10X,A4,1X,I5,2X,F7.2,1X,E10.3,2X,I7,3X,A4,1X,E11.4)",
                      type_word(m, j), m.NODNUM(j), m.T(j), value, number, kind, qk);
}

// Entries 1..n of a table grouped by node (nodes 1..ntot), each group in
// increasing entry number: node i's entries are at[first[i]..first[i+1]).
struct ByNode {
    std::vector<INTEGER> first, at;

    // Entries k = 1..n with node a(k), and b(k) when it is another node.
    template <class Ends>
    ByNode(INTEGER ntot, INTEGER n, Ends ends) : first(static_cast<std::size_t>(ntot) + 2, 0) {
        auto node_ok = [&](INTEGER i) { return i >= 1 && i <= ntot; };
        for (INTEGER k = 1; k <= n; ++k) {
            const auto [a, b] = ends(k);
            if (node_ok(a)) ++first[a + 1];
            if (b != a && node_ok(b)) ++first[b + 1];
        }
        for (INTEGER i = 1; i <= ntot + 1; ++i) first[i] += first[i - 1];
        at.resize(static_cast<std::size_t>(first[ntot + 1]));
        std::vector<INTEGER> next(first.begin(), first.end());
        for (INTEGER k = 1; k <= n; ++k) {
            const auto [a, b] = ends(k);
            if (node_ok(a)) at[next[a]++] = k;
            if (b != a && node_ok(b)) at[next[b]++] = k;
        }
    }
};

}  // namespace

// GDUMP: lists every conductor of one table (kind "LIN " or "RAD ") that
// has node at either end, one line each with the node at the other end, the
// conductance, the conductor number and the heat it carries into node; each
// heat is added to qsum.
void GDUMP(Zef& z, INTEGER node, const model::Tab<INTEGER, model::MXCOND>& na,
           const model::Tab<INTEGER, model::MXCOND>& nb, const model::Tab<REAL, model::MXCOND>& g,
           std::string_view kind, REAL& qsum) {
    const Model& m = z.m;
    const bool linear = kind == "LIN ";
    const INTEGER n = linear ? m.NLIN : m.NRAD;
    for (INTEGER k = 1; k <= n; ++k)
        if (na(k) == node || nb(k) == node)
            dump_conductor(z, node, k, na, nb, g, kind, linear, qsum);
}

// QDUMP: appends the node-by-node heat balance to the listing.  Flux table
// heats are gathered per node first, each louver-modulated table by its
// property array at its node's temperature.  Boundary nodes are listed but
// never ranked as the largest imbalance.
void QDUMP(Zef& z) {
    const Model& m = z.m;
    console::CURSOR(z.units, 24, 2);
    z.units.write(m.LUCON, "('&Writing output file ...Please wait...    ')");

    z.units.write(m.LUOUT, "(1X,78('-'),/,/,26X,'--- HEAT BALANCE ---',/)");

    REAL qmax = 0;
    INTEGER nmax = 0;
    model::Tab<REAL, model::MXNODE> qf;
    qf.set_capacity(m.limits.nodes);
    qf.fill(0);
    for (INTEGER j = 1; j <= m.NFLUX; ++j) {
        REAL f = 1.0f;
        if (j <= m.NVARQ) solver::D11TIM(z, m.VQARR(j), m.T(m.FLXNOD(j)), f, 1.0f);
        qf(m.FLXNOD(j)) += m.FLXQ(j, 1) * f;
    }

    // Every node's conductors, flow conductors into it and heaters, each in
    // table order, gathered in one pass over each table; the flow table
    // ends at its first empty entry.
    INTEGER nflow = 0;
    while (nflow < m.NFLOW && m.FLA(nflow + 1) != 0) ++nflow;
    const ByNode lin(m.NTOT, m.NLIN, [&](INTEGER k) { return std::pair{m.LINA(k), m.LINB(k)}; });
    const ByNode rad(m.NTOT, m.NRAD, [&](INTEGER k) { return std::pair{m.RADA(k), m.RADB(k)}; });
    const ByNode flow(m.NTOT, nflow, [&](INTEGER k) { return std::pair{m.FLB(k), m.FLB(k)}; });
    const ByNode heaters(m.NTOT, m.NHTR, [&](INTEGER h) {
        return std::pair{m.HTRNOD(h), m.HTRNOD(h)};
    });

    for (INTEGER i = 1; i <= m.NTOT; ++i) {
        const REAL qin = m.Q(i) + qf(i);
        z.units.write(m.LUOUT,
                      "(1X,78('-'),/,' NODE=',I5,'   TYPE=',1A4,'   TEMP=',F7.1,'   QIN=',E10.3,/)",
                      m.NODNUM(i), type_word(m, i), m.T(i), qin);
        z.units.write(m.LUOUT, "(10X,'TYPE  NODE    TEMP   COND VALUE   NO. TYPE','       QFLOW')");

        REAL qsum = 0;
        for (INTEGER e = lin.first[i]; e < lin.first[i + 1]; ++e)
            dump_conductor(z, i, lin.at[e], m.LINA, m.LINB, m.GLIN, "LIN ", true, qsum);
        for (INTEGER e = rad.first[i]; e < rad.first[i + 1]; ++e)
            dump_conductor(z, i, rad.at[e], m.RADA, m.RADB, m.GRAD, "RAD ", false, qsum);

        for (INTEGER e = flow.first[i]; e < flow.first[i + 1]; ++e) {
            const INTEGER k = flow.at[e];
            z.units.write(m.LUOUT, "(20X,'1-WAY FLOW CONDUCTORS FROM;')");
            const INTEGER a = m.FLA(k);
            REAL geff = m.FLG(k);
            if (m.FLC(k) != 0) {
                REAL h = 0;
                solver::HETBAL(z, m.FLC(k), h, m.TABS);
                geff = m.FLG(k) * h;
            }
            const REAL qk = (m.T(a) - m.T(i)) * geff;
            qsum += qk;
            z.units.write(m.LUOUT, "(15X,I5,2X,F7.2,1X,E10.3,5X,'   FLO  ',E11.4)", m.NODNUM(a),
                          m.T(a), geff, qk);
        }

        for (INTEGER e = heaters.first[i]; e < heaters.first[i + 1]; ++e) {
            const INTEGER h = heaters.at[e];
            qsum += m.HTQLST(h);
            z.units.write(m.LUOUT, "(/,10X,'HEATER POWER',31X,E11.4)", m.HTQLST(h));
        }

        qsum = qsum + m.Q(i) + qf(i);
        if (i <= m.NACT && std::abs(qsum) > qmax) {
            qmax = std::abs(qsum);
            nmax = m.NODNUM(i);
        }
        z.units.write(m.LUOUT, "(/,' ENERGY INBALANCE ON NODE IS=',E12.5)", qsum);
    }

    z.units.write(m.LUOUT,
                  "(/,1X,79('*'),/,13X,'LARGEST ENERGY INBALANCE IS ',E10.3,' ON NODE',I6,/,"
                  "1X,79('*'))",
                  qmax, nmax);
}

}  // namespace zef::output
