// The transient solver.
//
// Forward Euler steps of the diffusion nodes with a step fixed for the run
// from the smallest node time constant (CSGMIN), the arithmetic nodes
// brought into balance after every step, all conductances and heat loads
// re-evaluated before every step, over NORBIT orbits of TSTART (first
// orbit) or 0 to TSTOP.  Output and plot times shorten the step that would
// pass them, so every printout and plot block falls on a step.
//
// Per-node conductor lists make a step one pass over the conductors: node
// i's entries follow node i-1's, the explicit step goes over those of the
// diffusion nodes and SS1 over those of the arithmetic nodes that follow.
// The lists are built once per run, packed (each entry the other node and
// the conductance side by side), with the entries of the variable
// conductors refreshed after VARG and VARR; the cursors NLLIST and NRLIST
// are left where a walk of LLIST and RLIST leaves them.  The explicit step
// makes the diffusion nodes in blocks of sixteen, side by side with the
// vector instructions (solver/step_blocks.cpp), each node's sums in its own
// list order, so every temperature has the bits of the node-by-node step.
//
// A run that cannot go on (a diffusion node with no conductance, a step that
// no longer advances time, a node SS1 cannot balance, a temperature that is
// not a finite number) is reported with its node and time and ends with the
// listing and plot file written so far kept, and no final temperatures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "model/fintemps.h"
#include "solver/kernels.h"
#include "solver/report.h"
#include "solver/solver.h"

namespace zef::solver {

using model::Model;

namespace {

std::string i6(INTEGER v) {
    return fortio::write_string("(I6)", v).front();
}
std::string e12(REAL v) {
    return fortio::write_string("(E12.5)", v).front();
}

// Degrees on the deck's scale, absolute: no temperature of a thermal network
// comes near it, and an unstable explicit step passes it in a few steps.
constexpr REAL kPhysicalBound = 1.0E6f;

void stop_run(Zef& z, const std::string& what) {
    report_stop(z, what, what, "TRANSIENT SOLUTION STOPPED - NO FINAL TEMPERATURES WRITTEN");
}

// A warning in the listing, and to the caller where it takes them.
void warn(Zef& z, const TransientOutput& out, const std::string& what) {
    z.units.write(z.m.LUOUT, "(' *** WARNING ---> ',A)", what);
    if (out.warn != nullptr) out.warn(z, what);
}

// Where the explicit step cannot be right, said before the run: a diffusion
// node whose change in a step is lost to single precision unless the
// temperatures about it differ by more than kFollow (its history is
// frozen), and a power switched on or off for less than a step.  Each
// named; lines only where they apply.
void method_warnings(Zef& z, const TransientOutput& out, const std::vector<REAL>& total) {
    Model& m = z.m;
    constexpr double kFollow = 0.1;
    constexpr int kNamed = 10;
    const std::string advice = " (USE --method implicit)";
    int frozen = 0;
    for (int i = 1; i <= m.NDIFF; ++i) {
        const double rate = static_cast<double>(m.DTIME) * total[i] / m.CAP(i);
        const REAL t = std::fabs(m.T(i));
        const double half_ulp = (std::nextafter(t, HUGE_VALF) - t) / 2.0;
        if (!(rate > 0.0) || half_ulp / rate <= kFollow) continue;
        if (++frozen <= kNamed)
            warn(z, out,
                 "DIFFUSION NODE" + i6(m.NODNUM(i)) +
                     " CANNOT FOLLOW A TEMPERATURE DIFFERENCE BELOW" +
                     e12(static_cast<REAL>(half_ulp / rate)) +
                     " K: ITS CHANGE IN A STEP IS LOST TO SINGLE PRECISION" + advice);
    }
    if (frozen > kNamed)
        warn(z, out, "AND" + i6(frozen - kNamed) + " MORE DIFFUSION NODES LIKE THEM" + advice);
    for (int p = 1; p <= m.NPOWER; ++p) {
        const REAL on = std::fmin(m.PWOFF(p), m.PWPER(p)) - std::fmax(m.PWON(p), 0.0f);
        const REAL off = m.PWPER(p) - on;
        const bool short_on = on > 0.0f && on < m.DTIME && off > 0.0f;
        const bool short_off = off > 0.0f && off < m.DTIME && on > 0.0f;
        if (short_on || short_off)
            warn(z, out,
                 "THE POWER OF NODE" + i6(m.NODNUM(m.PWNOD(p))) + " IS " +
                     (short_on ? "ON" : "OFF") + " FOR" + e12(short_on ? on : off) +
                     " S, LESS THAN THE TIME STEP" + e12(m.DTIME) + " S" + advice);
    }
}

// The smallest time constant of the diffusion nodes, the time step and
// their listing lines.  False when a diffusion node has no linear or
// radiation conductance (its time constant has no value).
bool time_step(Zef& z, const TransientOutput& out) {
    Model& m = z.m;
    REAL csgmin = 10000.0f;
    INTEGER csgnode = 0;
    // The conductance sums of every diffusion node in one pass over the
    // conductors: each node's terms are added in increasing conductor
    // number, and a radiation term is the same seen from either end.
    std::vector<REAL> sums_r(static_cast<std::size_t>(m.NDIFF) + 1, 0.0f);
    std::vector<REAL> sums_l(static_cast<std::size_t>(m.NDIFF) + 1, 0.0f);
    for (int k = 1; k <= m.NRAD; ++k) {
        const INTEGER a = m.RADA(k), b = m.RADB(k);
        if (!(a <= m.NDIFF || b <= m.NDIFF)) continue;
        const REAL term = ((m.T(a) * m.T(a) + m.T(b) * m.T(b)) * m.GRAD(k)) * (m.T(a) + m.T(b));
        if (a >= 1 && a <= m.NDIFF) sums_r[a] += term;
        if (b != a && b >= 1 && b <= m.NDIFF) sums_r[b] += term;
    }
    for (int k = 1; k <= m.NLIN; ++k) {
        const INTEGER a = m.LINA(k), b = m.LINB(k);
        if (a >= 1 && a <= m.NDIFF) sums_l[a] += m.GLIN(k);
        if (b != a && b >= 1 && b <= m.NDIFF) sums_l[b] += m.GLIN(k);
    }
    // A flow conductor takes its downstream node's temperature towards its
    // upstream one's as a conductor would: its conductance (scaled by the
    // third node's conducted heat where it has one) shortens that node's
    // time constant.  A network without flow conductors adds nothing.
    std::vector<REAL> sums_f(static_cast<std::size_t>(m.NDIFF) + 1, 0.0f);
    for (int k = 1; k <= m.NFLOW; ++k) {
        const INTEGER b = m.FLB(k);
        if (b < 1 || b > m.NDIFF) continue;
        REAL g = m.FLG(k);
        if (m.FLC(k) != 0) {
            REAL h = 0.0f;
            HETBAL(z, m.FLC(k), h, 0.0f);
            g = g * h;
        }
        sums_f[b] += std::fabs(g);
    }
    std::vector<REAL> total(static_cast<std::size_t>(m.NDIFF) + 1, 0.0f);
    for (int i = 1; i <= m.NDIFF; ++i) {
        const REAL sr = sums_r[i];
        const REAL sl = sums_l[i];
        if (sr + sl == 0.0f) {
            stop_run(
                z, "DIFFUSION NODE" + i6(m.NODNUM(i)) + " HAS NO LINEAR OR RADIATION CONDUCTANCE");
            return false;
        }
        total[i] = sr + sl + sums_f[i];
        const REAL c = m.CAP(i) / total[i];
        if (c <= csgmin) {
            csgmin = c;
            csgnode = m.NODNUM(i);
        }
    }
    const REAL dtcalc = 0.8f * csgmin;
    if (m.DTIME == 0.0f) m.DTIME = dtcalc;
    z.units.write(
        m.LUOUT,
        "(/,1X,'NODE',I6,' HAS CSGMIN OF = ',F10.5,/,1X,'CALCULATED TIME STEP     = ',F10.5,/,1X,"
        "'TIME STEP USED           = ',F10.5)",
        csgnode, csgmin, dtcalc, m.DTIME);
    if (csgmin < m.DTIME) {
        z.units.write(m.LUOUT,
                      "(' *** WARNING ---> THE TIME STEP USED IS GREATER',' THAN CSGMIN',/)");
        // On the screen too, on the free row below the header's title.
        console::CURSOR(z.units, 4, 12);
        z.units.write(m.LUCON,
                      "('&*** WARNING ---> THE TIME STEP USED IS GREATER',' THAN CSGMIN')");
    }
    if (m.DTIME < 0.0f) {
        stop_run(z, "THE TIME STEP USED CANNOT BE NEGATIVE");
        return false;
    }
    method_warnings(z, out, total);
    // A step lost against the stop time would stall the run on its way
    // there, after millions of steps: said at once.
    if (m.TSTOP + m.DTIME == m.TSTOP) {
        stop_run(z, "THE TIME STEP NO LONGER ADVANCES THE TIME: STEP" + e12(m.DTIME) + " AT TIME" +
                        e12(m.TSTOP));
        return false;
    }
    return true;
}

// Every conductor under each of its non-boundary nodes, node by node, in
// increasing conductor number: the entries of each node counted in one pass
// over the conductors, then placed in a second.
template <class Ends>
void one_list(const Model& m, INTEGER count, Ends ends, model::Tab<INTEGER, model::MXNODE>& cnt,
              model::Tab<INTEGER, 2 * model::MXCOND>& list) {
    for (int i = 1; i <= m.NACT; ++i) cnt(i) = 0;
    for (int k = 1; k <= count; ++k) {
        const auto [a, b] = ends(k);
        if (a >= 1 && a <= m.NACT) ++cnt(a);
        if (b != a && b >= 1 && b <= m.NACT) ++cnt(b);
    }
    std::vector<INTEGER> next(static_cast<std::size_t>(m.NACT) + 1);
    INTEGER at = 1;
    for (int i = 1; i <= m.NACT; ++i) {
        next[i] = at;
        at += cnt(i);
    }
    for (int k = 1; k <= count; ++k) {
        const auto [a, b] = ends(k);
        if (a >= 1 && a <= m.NACT) list(next[a]++) = k;
        if (b != a && b >= 1 && b <= m.NACT) list(next[b]++) = k;
    }
}

void conductor_lists(Model& m) {
    const auto linear = [&](int k) { return std::pair{m.LINA(k), m.LINB(k)}; };
    const auto radiation = [&](int k) { return std::pair{m.RADA(k), m.RADB(k)}; };
    one_list(m, m.NLIN, linear, m.LCNT, m.LLIST);
    one_list(m, m.NRAD, radiation, m.RCNT, m.RLIST);
}

// The explicit step of the diffusion nodes from the old temperatures, in
// the order written: node after node, each node's heats added in its list
// order.  The reference the arranged passes are checked against.
void diffusion_in_order(Model& m, const NodeLists& lists) {
    const REAL dt = m.TORB - m.TPREV;
    const REAL* const t = &m.T(1);
    REAL* const tnew = &m.TNEW(1);
    const REAL* const cap = &m.CAP(1);
    const REAL* const q = &m.Q(1);
    const NodeLists::Entry* const lin = lists.lin.data();
    const NodeLists::Entry* const rad = lists.rad.data();
    for (int i = 1; i <= m.NDIFF; ++i) {
        const REAL ti = t[i - 1];
        REAL ql = 0.0f;
        for (INTEGER e = lists.lbeg[i]; e < lists.lbeg[i + 1]; ++e)
            ql += (t[lin[e].j] - ti) * lin[e].g;
        REAL qr = 0.0f;
        for (INTEGER e = lists.rbeg[i]; e < lists.rbeg[i + 1]; ++e) {
            const REAL tj = t[rad[e].j];
            qr += (tj - ti) * (((ti * ti + tj * tj) * rad[e].g) * (ti + tj));
        }
        tnew[i - 1] = (dt / cap[i - 1]) * (ql + qr + q[i - 1]) + t[i - 1];
    }
    for (int i = 1; i <= m.NDIFF; ++i) m.T(i) = m.TNEW(i);
}

constexpr int kLanes = NodeLists::kLanes;

// Block b (nodes kLanes b on) of the explicit step, a lane per node.  Each
// lane makes exactly the operations of diffusion_in_order for its node, in
// the same order: its sums start at 0 and add its entries row after row, a
// row without an entry for the lane leaving its sums as they are.
void block_portable(const BlockPass& p, INTEGER b) {
    const NodeLists& l = p.lists;
    const NodeLists::Block& blk = l.blocks[b];
    const INTEGER first = b * kLanes;
    const REAL dt = p.dt;
    REAL ti[kLanes], ql[kLanes], qr[kLanes];
    for (int k = 0; k < blk.lanes; ++k) {
        ti[k] = p.t[first + k];
        ql[k] = 0.0f;
        qr[k] = 0.0f;
    }
    for (INTEGER row = blk.row; row < blk.row + blk.lrows; ++row) {
        const INTEGER* const j = &l.bj[static_cast<std::size_t>(row) * kLanes];
        const REAL* const g = &l.bg[static_cast<std::size_t>(row) * kLanes];
        for (int k = 0; k < blk.lanes; ++k)
            if ((l.bfull[row] >> k) & 1) ql[k] += (p.t[j[k]] - ti[k]) * g[k];
    }
    for (INTEGER row = blk.row + blk.lrows; row < blk.row + blk.lrows + blk.rrows; ++row) {
        const INTEGER* const j = &l.bj[static_cast<std::size_t>(row) * kLanes];
        const REAL* const g = &l.bg[static_cast<std::size_t>(row) * kLanes];
        for (int k = 0; k < blk.lanes; ++k) {
            if (!((l.bfull[row] >> k) & 1)) continue;
            const REAL tj = p.t[j[k]];
            qr[k] += (tj - ti[k]) * (((ti[k] * ti[k] + tj * tj) * g[k]) * (ti[k] + tj));
        }
    }
    for (int k = 0; k < blk.lanes; ++k) {
        p.tnew[first + k] = (dt / p.cap[first + k]) * (ql[k] + qr[k] + p.q[first + k]) + ti[k];
    }
}

// The explicit step of the diffusion nodes, block by block: every block
// reads the old temperatures and writes TNEW, which is then copied to T, as
// diffusion_in_order does.
void diffusion_step(Model& m, const NodeLists& lists) {
    if (lists.passes == NodeLists::Passes::InOrder) {
        diffusion_in_order(m, lists);
        return;
    }
    if (m.NDIFF == 0) return;
    const BlockPass p{lists, &m.T(1), &m.CAP(1), &m.Q(1), &m.TNEW(1), m.TORB - m.TPREV};
    if (lists.passes != NodeLists::Passes::Arranged || !diffusion_blocks(p))
        for (INTEGER b = 0; b < static_cast<INTEGER>(lists.blocks.size()); ++b)
            block_portable(p, b);
    std::copy(p.tnew, p.tnew + m.NDIFF, &m.T(1));
}

// One step from TORB; false when the run has to stop.  The step is DTIME,
// or DTIME/100 at the start of an orbit that begins at 0, and it ends on
// the next output or plot time or on TSTOP when it would pass it, the first
// step included, so the event times always lie ahead of TORB.
bool step(Zef& z, const TransientOutput& out, NodeLists& lists) {
    Model& m = z.m;
    const bool plotting = m.PLTINT != 0.0f;
    const REAL tnext = plotting ? std::fmin(m.TNXOUT, m.TNXPLT) : m.TNXOUT;
    const REAL length = m.TORB <= 0.0f ? m.DTIME / 100.0f : m.DTIME;
    const REAL reached = m.TORB <= 0.0f ? length : m.TORB + m.DTIME;
    m.TPREV = m.TORB;
    REAL tried = length;
    if (reached >= m.TSTOP) {
        if (m.TSTOP > tnext) {
            m.TORB = tnext;
            tried = tnext - m.TPREV;
        } else {
            m.TORB = m.TSTOP;
            m.TNXOUT = m.TNXPLT = m.TSTOP;
        }
    } else if (reached >= tnext) {
        m.TORB = tnext;
        tried = tnext - m.TPREV;
    } else {
        m.TORB = reached;
    }
    if (!(m.TORB > m.TPREV)) {
        // An event time that no longer moves names its interval.
        if (tried <= 0.0f) tried = (plotting && m.TNXPLT <= m.TNXOUT) ? m.PLTINT : m.OUTINT;
        stop_run(z, "THE TIME STEP NO LONGER ADVANCES THE TIME: STEP" + e12(tried) + " AT TIME" +
                        e12(m.TIME));
        return false;
    }
    m.TIME = m.TIME + (m.TORB - m.TPREV);

    VARG(z);
    VARR(z, 0);
    lists.refresh(m);
    if (m.NACT > 0) {
        // The last entries first: both tables then hold 1..NACT.
        (void)m.Q(m.NACT);
        (void)m.QCON(m.NACT);
        std::copy(&m.QCON(1), &m.QCON(1) + m.NACT, &m.Q(1));
    }
    if (m.NFLUX != 0) FLUX1(z, 0);
    if (m.NPOWER != 0) FLUX2(z);
    if (m.NHTR != 0) PHTR(z);
    if (m.NFLOW != 0) FLOW1(z);

    {
        const NodeFault f = explicit_step(z, lists);
        if (f.kind == NodeFault::NoConductance) {
            stop_run(z, "NO-MASS NODE" + i6(m.NODNUM(f.node)) + " HAS NO CONDUCTANCE AT TIME" +
                            e12(m.TIME));
            return false;
        }
        if (f.kind != NodeFault::None) {
            stop_run(z, "NO-MASS NODE" + i6(m.NODNUM(f.node)) + " CANNOT BE BALANCED AT TIME" +
                            e12(m.TIME));
            return false;
        }
    }
    // The first node whose temperature is not finite or beyond any physical
    // bound (an unstable step grows without end), over the table directly
    // once it holds 1..NACT.
    if (m.NACT > 0) {
        (void)m.T(m.NACT);
        const REAL* const t = &m.T(1);
        const REAL* const bad =
            std::find_if(t, t + m.NACT, [](REAL v) { return !(std::fabs(v) <= kPhysicalBound); });
        if (bad != t + m.NACT) {
            stop_run(z, "TEMPERATURE OF NODE" + i6(m.NODNUM(static_cast<int>(bad - t) + 1)) +
                            (std::isfinite(*bad) ? " GREW BEYOND ANY PHYSICAL BOUND AT TIME"
                                                 : " IS NOT A FINITE NUMBER AT TIME") +
                            e12(m.TIME));
            return false;
        }
    }
    if (m.TNXOUT == m.TORB) out.print(z);
    if (m.TNXPLT == m.TORB && m.PLTINT > 0.0f) out.plot(z);
    if (out.step != nullptr) out.step(z);
    return true;
}

}  // namespace

void heater_summary(Zef& z) {
    Model& m = z.m;
    z.units.write(m.LUOUT,
                  "(/,/,/,15X,'::::::::::::::::::::::::::::::::::::::::::::::::',/,"
                  "15X,':             FINAL  HEATER SUMMARY            :',/,"
                  "15X,':..............................................:',/,"
                  "15X,': HEATER       TOTAL       DUTY        TOTAL   :',/,"
                  "15X,':  NODE       ON TIME     CYCLE     POWER USED :')");
    z.units.write(m.LUOUT, "(15X,':                                              :')");
    // A run that ends at absolute time 0 (a negative start) has no duty.
    for (int h = 1; h <= m.NHTR; ++h)
        z.units.write(m.LUOUT, "(15X,':',1X,I5,5X,E10.3,4X,F5.2,5X,E10.3,1X,':')",
                      m.NODNUM(m.HTRNOD(h)), m.HTONT(h),
                      m.TIME == 0.0f ? 0.0f : m.HTONT(h) / m.TIME, m.HTENG(h));
    z.units.write(m.LUOUT, "(15X,'::::::::::::::::::::::::::::::::::::::::::::::::',/,/)");
}

void NodeLists::build(const Model& m, INTEGER first, INTEGER nllist, INTEGER nrlist) {
    lbeg.assign(static_cast<std::size_t>(m.NACT) + 2, 0);
    rbeg.assign(static_cast<std::size_t>(m.NACT) + 2, 0);
    lin.clear();
    rad.clear();
    lvar.clear();
    rvar.clear();
    // Each conductor's entries, for the variable ones.
    std::vector<std::vector<INTEGER>> lat(static_cast<std::size_t>(m.NLIN) + 1);
    std::vector<std::vector<INTEGER>> rat(static_cast<std::size_t>(m.NRAD) + 1);
    // The other node of conductor k at node i, checked against the tables.
    auto other = [&](INTEGER a, INTEGER b, int i) {
        const INTEGER j = a == i ? b : a;
        if (j < 1 || j > m.limits.nodes) model::bad_index(j, m.limits.nodes);
        return j - 1;
    };
    INTEGER el = nllist - 1, er = nrlist - 1;
    lin.resize(static_cast<std::size_t>(el));
    rad.resize(static_cast<std::size_t>(er));
    for (int i = 1; i < first; ++i) {
        lbeg[i] = 0;
        rbeg[i] = 0;
    }
    for (int i = first; i <= m.NACT; ++i) {
        lbeg[i] = el;
        for (int n = 0; n < m.LCNT(i); ++n) {
            const INTEGER k = m.LLIST(++el);
            lat[k].push_back(static_cast<INTEGER>(lin.size()));
            lin.push_back({other(m.LINA(k), m.LINB(k), i), m.GLIN(k)});
        }
        rbeg[i] = er;
        for (int n = 0; n < m.RCNT(i); ++n) {
            const INTEGER k = m.RLIST(++er);
            rat[k].push_back(static_cast<INTEGER>(rad.size()));
            rad.push_back({other(m.RADA(k), m.RADB(k), i), m.GRAD(k)});
        }
    }
    lbeg[m.NACT + 1] = el;
    rbeg[m.NACT + 1] = er;
    lay_out_blocks(m, first);
    for (int v = 1; v <= m.NVARG; ++v) {
        const INTEGER k = m.VGSLOT(v);
        (void)m.GLIN(k);
        if (k >= 1 && k <= m.NLIN)
            for (INTEGER e : lat[k]) lvar.emplace_back(k, e);
    }
    for (int v = 1; v <= m.NVARR; ++v) {
        const INTEGER k = m.VRSLOT(v);
        (void)m.GRAD(k);
        if (k >= 1 && k <= m.NRAD)
            for (INTEGER e : rat[k]) rvar.emplace_back(k, e);
    }
    sweeps = 0;
}

// The diffusion nodes' entries across nodes, block by block.  Lists that
// start after the diffusion nodes have no blocks.
void NodeLists::lay_out_blocks(const Model& m, INTEGER first) {
    blocks.clear();
    bj.clear();
    bg.clear();
    bfull.clear();
    lslot.assign(first == 1 ? static_cast<std::size_t>(lbeg[m.NDIFF + 1]) : 0, 0);
    rslot.assign(first == 1 ? static_cast<std::size_t>(rbeg[m.NDIFF + 1]) : 0, 0);
    const INTEGER ndiff = first == 1 ? m.NDIFF : 0;
    // The k-th entries of nodes i..i+lanes-1 of one kind as the rows of a block.
    auto rows = [&](const std::vector<Entry>& list, const std::vector<INTEGER>& beg,
                    std::vector<INTEGER>& slot, INTEGER i, INTEGER lanes) {
        INTEGER most = 0;
        for (INTEGER n = 0; n < lanes; ++n) most = std::max(most, beg[i + n + 1] - beg[i + n]);
        const std::size_t row0 = bfull.size();
        bfull.resize(row0 + static_cast<std::size_t>(most), 0);
        // An empty slot is never read: its lane is masked out of the row.
        bj.resize(bfull.size() * kLanes, 0);
        bg.resize(bfull.size() * kLanes, 0.0f);
        for (INTEGER n = 0; n < lanes; ++n)
            for (INTEGER e = beg[i + n]; e < beg[i + n + 1]; ++e) {
                const std::size_t row = row0 + static_cast<std::size_t>(e - beg[i + n]);
                const std::size_t at = row * kLanes + static_cast<std::size_t>(n);
                bj[at] = list[e].j;
                bg[at] = list[e].g;
                bfull[row] = static_cast<std::uint16_t>(bfull[row] | (1u << n));
                slot[e] = static_cast<INTEGER>(at);
            }
        return most;
    };
    for (INTEGER i = 1; i <= ndiff; i += kLanes) {
        Block b{};
        b.row = static_cast<INTEGER>(bfull.size());
        b.lanes = std::min<INTEGER>(kLanes, ndiff - i + 1);
        b.lrows = rows(lin, lbeg, lslot, i, b.lanes);
        b.rrows = rows(rad, rbeg, rslot, i, b.lanes);
        blocks.push_back(b);
    }
}

void NodeLists::refresh(const Model& m) {
    for (const auto& [k, e] : lvar) {
        lin[e].g = m.GLIN(k);
        if (static_cast<std::size_t>(e) < lslot.size()) bg[lslot[e]] = lin[e].g;
    }
    for (const auto& [k, e] : rvar) {
        rad[e].g = m.GRAD(k);
        if (static_cast<std::size_t>(e) < rslot.size()) bg[rslot[e]] = rad[e].g;
    }
}

NodeFault explicit_step(Zef& z, NodeLists& lists) {
    Model& m = z.m;
    diffusion_step(m, lists);
    // The cursors at the first entries of node NDIFF+1, where SS1 starts.
    m.NLLIST = lists.lbeg[m.NDIFF + 1] + 1;
    m.NRLIST = lists.rbeg[m.NDIFF + 1] + 1;
    if (m.NARITH == 0) return NodeFault{};
    return SS1(z, lists);
}

bool TRANS(Zef& z, const TransientOutput& out) {
    Model& m = z.m;
    if (m.TSTOP <= m.TSTART) {
        stop_run(z, "THE ORBIT STOP TIME IS NOT AFTER THE ORBIT START TIME");
        return false;
    }
    VARG(z);
    VARR(z, 0);
    if (!time_step(z, out)) return false;
    conductor_lists(m);
    NodeLists lists;
    lists.build(m, 1, 1, 1);
    // The lists of the run where the caller asked for them, however it ends.
    struct Hand {
        NodeLists& lists;
        NodeLists* to;
        ~Hand() {
            if (to != nullptr) *to = lists;
        }
    } hand{lists, out.lists};

    m.TIME = m.TSTART;
    for (m.IORBIT = 1; m.IORBIT <= m.NORBIT; ++m.IORBIT) {
        if (m.IORBIT == 1)
            m.TORB = m.TNXOUT = m.TNXPLT = m.TSTART;
        else
            m.TORB = m.TNXOUT = m.TNXPLT = 0.0f;
        m.TPREV = 0.0f;
        out.print(z);
        if (m.PLTINT > 0.0f) out.plot(z);
        do {
            // Output stops may be far apart: a signal is obeyed at every step.
            fortio::stop_if_signalled();
            if (!step(z, out, lists)) return false;
        } while (m.TORB < m.TSTOP);
    }

    for (int i = 1; i <= m.NTOT; ++i) {
        if (!std::isfinite(m.T(i) + m.TABS)) {
            stop_run(z, "TEMPERATURE OF NODE" + i6(m.NODNUM(i)) +
                            " IS NOT A FINITE NUMBER AT TIME" + e12(m.TIME));
            return false;
        }
    }
    for (int i = 1; i <= m.NTOT; ++i) m.T(i) = m.T(i) + m.TABS;
    model::write_final_temperatures(z.units, m.LUFIN, m);
    if (m.NHTR != 0) heater_summary(z);
    z.units.write(m.LUOUT, "(/,20X,'        <<<<< END OF JOB >>>>> ')");
    return true;
}

}  // namespace zef::solver
