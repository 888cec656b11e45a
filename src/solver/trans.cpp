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
// i's entries follow node i-1's, and the cursors NLLIST and NRLIST walk
// them in node order, the explicit step over the diffusion nodes and SS1
// over the arithmetic nodes that follow.
//
// A run that cannot go on (a diffusion node with no conductance, a step that
// no longer advances time, a node SS1 cannot balance, a temperature that is
// not a finite number) is reported with its node and time and ends with the
// listing and plot file written so far kept, and no final temperatures.
#include <cmath>
#include <string>

#include "console/screen.h"
#include "model/fintemps.h"
#include "solver/report.h"
#include "solver/solver.h"

namespace zef::solver {

using model::Model;

namespace {

std::string i6(INTEGER v) { return fortio::write_string("(I6)", v).front(); }
std::string e12(REAL v) { return fortio::write_string("(E12.5)", v).front(); }

void stop_run(Zef& z, const std::string& what) {
    report_stop(z, what, what, "TRANSIENT SOLUTION STOPPED - NO FINAL TEMPERATURES WRITTEN");
}

// The smallest time constant of the diffusion nodes, the time step and
// their listing lines.  False when a diffusion node has no linear or
// radiation conductance (its time constant has no value).
bool time_step(Zef& z) {
    Model& m = z.m;
    REAL csgmin = 10000.0f;
    INTEGER csgnode = 0;
    for (int i = 1; i <= m.NDIFF; ++i) {
        REAL sr = 0.0f;
        for (int k = 1; k <= m.NRAD; ++k) {
            INTEGER j;
            if (m.RADA(k) == i)
                j = m.RADB(k);
            else if (m.RADB(k) == i)
                j = m.RADA(k);
            else
                continue;
            sr += ((m.T(i) * m.T(i) + m.T(j) * m.T(j)) * m.GRAD(k)) * (m.T(i) + m.T(j));
        }
        REAL sl = 0.0f;
        for (int k = 1; k <= m.NLIN; ++k)
            if (m.LINA(k) == i || m.LINB(k) == i) sl += m.GLIN(k);
        if (sr + sl == 0.0f) {
            stop_run(z, "DIFFUSION NODE" + i6(m.NODNUM(i)) + " HAS NO LINEAR OR RADIATION CONDUCTANCE");
            return false;
        }
        const REAL c = m.CAP(i) / (sr + sl);
        if (c <= csgmin) {
            csgmin = c;
            csgnode = m.NODNUM(i);
        }
    }
    const REAL dtcalc = 0.8f * csgmin;
    if (m.DTIME == 0.0f) m.DTIME = dtcalc;
    z.units.write(m.LUOUT,
                  "(/,1X,'NODE',I6,' HAS CSGMIN OF = ',F10.5,/,1X,'CALCULATED TIME STEP     = ',F10.5,/,1X,"
                  "'TIME STEP USED           = ',F10.5)",
                  csgnode, csgmin, dtcalc, m.DTIME);
    if (csgmin < m.DTIME) {
        z.units.write(m.LUOUT, "(' *** WARNING ---> THE TIME STEP USED IS GREATER',' THAN CSGMIN',/)");
        // On the screen too, on the free row below the header's title.
        console::CURSOR(z.units, 4, 12);
        z.units.write(m.LUCON, "('&*** WARNING ---> THE TIME STEP USED IS GREATER',' THAN CSGMIN')");
    }
    if (m.DTIME < 0.0f) {
        stop_run(z, "THE TIME STEP USED CANNOT BE NEGATIVE");
        return false;
    }
    // A step lost against the stop time would stall the run on its way
    // there, after millions of steps: said at once.
    if (m.TSTOP + m.DTIME == m.TSTOP) {
        stop_run(z, "THE TIME STEP NO LONGER ADVANCES THE TIME: STEP" + e12(m.DTIME) + " AT TIME" + e12(m.TSTOP));
        return false;
    }
    return true;
}

// Every conductor under each of its non-boundary nodes, node by node.
void conductor_lists(Model& m) {
    int nl = 0, nr = 0;
    for (int i = 1; i <= m.NACT; ++i) {
        m.LCNT(i) = 0;
        for (int k = 1; k <= m.NLIN; ++k) {
            if (m.LINA(k) == i || m.LINB(k) == i) {
                m.LLIST(++nl) = k;
                ++m.LCNT(i);
            }
        }
        m.RCNT(i) = 0;
        for (int k = 1; k <= m.NRAD; ++k) {
            if (m.RADA(k) == i || m.RADB(k) == i) {
                m.RLIST(++nr) = k;
                ++m.RCNT(i);
            }
        }
    }
}

// The explicit step of the diffusion nodes from the old temperatures.
void diffusion_step(Model& m) {
    m.NLLIST = 1;
    m.NRLIST = 1;
    const REAL dt = m.TORB - m.TPREV;
    for (int i = 1; i <= m.NDIFF; ++i) {
        const REAL ti = m.T(i);
        REAL ql = 0.0f;
        for (int e = m.NLLIST; e < m.NLLIST + m.LCNT(i); ++e) {
            const INTEGER k = m.LLIST(e);
            const INTEGER j = m.LINA(k) == i ? m.LINB(k) : m.LINA(k);
            ql += (m.T(j) - ti) * m.GLIN(k);
        }
        m.NLLIST += m.LCNT(i);
        REAL qr = 0.0f;
        for (int e = m.NRLIST; e < m.NRLIST + m.RCNT(i); ++e) {
            const INTEGER k = m.RLIST(e);
            const INTEGER j = m.RADA(k) == i ? m.RADB(k) : m.RADA(k);
            const REAL tj = m.T(j);
            qr += (tj - ti) * (((ti * ti + tj * tj) * m.GRAD(k)) * (ti + tj));
        }
        m.NRLIST += m.RCNT(i);
        m.TNEW(i) = (dt / m.CAP(i)) * (ql + qr + m.Q(i)) + ti;
    }
    for (int i = 1; i <= m.NDIFF; ++i) m.T(i) = m.TNEW(i);
}

// One step from TORB; false when the run has to stop.  The step is DTIME,
// or DTIME/100 at the start of an orbit that begins at 0, and it ends on
// the next output or plot time or on TSTOP when it would pass it, the first
// step included, so the event times always lie ahead of TORB.
bool step(Zef& z, const TransientOutput& out) {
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
        stop_run(z, "THE TIME STEP NO LONGER ADVANCES THE TIME: STEP" + e12(tried) + " AT TIME" + e12(m.TIME));
        return false;
    }
    m.TIME = m.TIME + (m.TORB - m.TPREV);

    VARG(z);
    VARR(z, 0);
    for (int i = 1; i <= m.NACT; ++i) m.Q(i) = m.QCON(i);
    if (m.NFLUX != 0) FLUX1(z, 0);
    if (m.NPOWER != 0) FLUX2(z);
    if (m.NHTR != 0) PHTR(z);
    if (m.NFLOW != 0) FLOW1(z);

    diffusion_step(m);
    if (m.NARITH != 0) {
        const NodeFault f = SS1(z);
        if (f.kind == NodeFault::NoConductance) {
            stop_run(z, "NO-MASS NODE" + i6(m.NODNUM(f.node)) + " HAS NO CONDUCTANCE AT TIME" + e12(m.TIME));
            return false;
        }
        if (f.kind != NodeFault::None) {
            stop_run(z, "NO-MASS NODE" + i6(m.NODNUM(f.node)) + " CANNOT BE BALANCED AT TIME" + e12(m.TIME));
            return false;
        }
    }
    for (int i = 1; i <= m.NACT; ++i) {
        if (!std::isfinite(m.T(i))) {
            stop_run(z, "TEMPERATURE OF NODE" + i6(m.NODNUM(i)) + " IS NOT A FINITE NUMBER AT TIME" + e12(m.TIME));
            return false;
        }
    }
    if (m.TNXOUT == m.TORB) out.print(z);
    if (m.TNXPLT == m.TORB && m.PLTINT > 0.0f) out.plot(z);
    if (out.step != nullptr) out.step(z);
    return true;
}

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
        z.units.write(m.LUOUT, "(15X,':',1X,I5,5X,E10.3,4X,F5.2,5X,E10.3,1X,':')", m.NODNUM(m.HTRNOD(h)),
                      m.HTONT(h), m.TIME == 0.0f ? 0.0f : m.HTONT(h) / m.TIME, m.HTENG(h));
    z.units.write(m.LUOUT, "(15X,'::::::::::::::::::::::::::::::::::::::::::::::::',/,/)");
}

}  // namespace

bool TRANS(Zef& z, const TransientOutput& out) {
    Model& m = z.m;
    if (m.TSTOP <= m.TSTART) {
        stop_run(z, "THE ORBIT STOP TIME IS NOT AFTER THE ORBIT START TIME");
        return false;
    }
    VARG(z);
    VARR(z, 0);
    if (!time_step(z)) return false;
    conductor_lists(m);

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
            if (!step(z, out)) return false;
        } while (m.TORB < m.TSTOP);
    }

    for (int i = 1; i <= m.NTOT; ++i) {
        if (!std::isfinite(m.T(i) + m.TABS)) {
            stop_run(z, "TEMPERATURE OF NODE" + i6(m.NODNUM(i)) + " IS NOT A FINITE NUMBER AT TIME" + e12(m.TIME));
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
