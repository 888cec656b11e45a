// The implicit transient.
//
// The network as a differential-algebraic system over the orbit time t:
//
//     diffusion node i:   CAP(i) dT(i)/dt = F(i)(T, t)
//     arithmetic node i:  0 = F(i)(T, t)
//
// F the heat balance of network.h with the transient loads: the constant
// heat QCON, the heat flux tables at t (louver tables through their array
// at their node's temperature), the switched powers, the heaters and the
// flow conductors (undamped, from the current temperatures).  IDA integrates
// it by variable-order, variable-step BDF with the Jacobian factorised by
// KLU, to the tolerances asked.
//
// The run is cut into intervals at every output and plot time, the end of
// each orbit, every point of the heat tables and every time a power
// switches, and each ends exactly on its time.  Over an interval the
// powers are those of its middle, so each switching time is a clean step of
// the load, and the heaters are those their law gives at the interval's
// start from the control temperature (the heater acts as in the explicit
// run, whose steps here are the intervals; its on time and energy are
// accumulated per interval the same way).  Where the loads change at a cut,
// and at every table point and orbit start, the integrator is restarted:
// the no-mass nodes are balanced anew and the history of the steps is
// dropped, so no step straddles a discontinuity.
#include <ida/ida.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "extended/extended.h"
#include "extended/sparse.h"
#include "model/fintemps.h"
#include "solver/report.h"

namespace zef::extended {

using model::Model;

namespace {

struct Problem {
    const Model* m;
    Network* net;
    SparseSystem* sys;
    std::vector<double> x;      // every node's temperature
    std::vector<double> base;   // loads fixed over the interval
    std::vector<double> shift;  // cj CAP on the diagonal
    void take(N_Vector y) {
        const double* v = N_VGetArrayPointer(y);
        for (int i = 0; i < net->unknowns(); ++i) x[static_cast<std::size_t>(i + 1)] = v[i];
    }
    // The heat flux tables at orbit time t on top of the fixed loads.
    void at(double t) {
        net->loads = base;
        const Model& md = *m;
        for (int j = 1; j <= md.NFLUX; ++j) {
            int i = 2;
            while (i <= md.NTIMES && !(md.TIMES(i) >= t)) ++i;
            double q = 0.0;
            if (i <= md.NTIMES) {
                const double t0 = md.TIMES(i - 1), t1 = md.TIMES(i);
                q = (t - t0) / (t1 - t0) *
                        (static_cast<double>(md.FLXQ(j, i)) - md.FLXQ(j, i - 1)) +
                    md.FLXQ(j, i - 1);
            }
            if (j <= md.NVARQ)
                net->louver_heat[static_cast<std::size_t>(j)] = q;
            else
                net->loads[static_cast<std::size_t>(md.FLXNOD(j))] += q;
        }
    }
};

int residual(double t, N_Vector y, N_Vector yp, N_Vector r, void* data) {
    Problem& p = *static_cast<Problem*>(data);
    p.take(y);
    p.at(t);
    double* rv = N_VGetArrayPointer(r);
    const double* dv = N_VGetArrayPointer(yp);
    p.net->heat(p.x, rv);
    const Model& m = *p.m;
    for (int i = 1; i <= p.net->unknowns(); ++i) {
        rv[i - 1] = -rv[i - 1];
        if (i <= m.NDIFF) rv[i - 1] += static_cast<double>(m.CAP(i)) * dv[i - 1];
        if (!std::isfinite(rv[i - 1])) return 1;
    }
    return 0;
}

int jacobian(double t, double cj, N_Vector y, N_Vector, N_Vector, SUNMatrix, void* data, N_Vector,
             N_Vector, N_Vector) {
    Problem& p = *static_cast<Problem*>(data);
    p.take(y);
    p.at(t);
    const Model& m = *p.m;
    for (int i = 1; i <= p.net->unknowns(); ++i)
        p.shift[static_cast<std::size_t>(i - 1)] =
            i <= m.NDIFF ? cj * static_cast<double>(m.CAP(i)) : 0.0;
    p.sys->fill(p.x, -1.0, &p.shift);
    return 0;
}

void quiet(int, const char*, const char*, char*, void*) {}

std::string i6(int v) {
    return fortio::write_string("(I6)", v).front();
}
std::string e12(double v) {
    return fortio::write_string("(E12.5)", static_cast<float>(v)).front();
}

void stop_run(Zef& z, const std::string& what) {
    solver::report_stop(z, what, what,
                        "TRANSIENT SOLUTION STOPPED - NO FINAL TEMPERATURES WRITTEN");
}

// Whether power p is on at absolute time a, as the explicit run decides.
bool power_on(const Model& m, int p, double a) {
    const double per = m.PWPER(p);
    if (!(per > 0.0)) return false;
    double tau = (a / per - std::trunc(a / per)) * per;
    if (tau >= -1.0E-4 && tau <= 1.0E-4) tau = per;
    return m.PWON(p) <= tau && tau <= m.PWOFF(p);
}

// The first switching time of any power after absolute time a, or +inf.
double next_switch(const Model& m, double a) {
    double best = HUGE_VAL;
    for (int p = 1; p <= m.NPOWER; ++p) {
        const double per = m.PWPER(p);
        if (!(per > 0.0)) continue;
        for (double b : {static_cast<double>(m.PWON(p)), static_cast<double>(m.PWOFF(p))}) {
            double e = (std::floor((a - b) / per) + 1.0) * per + b;
            if (e <= a) e += per;
            best = std::min(best, e);
        }
    }
    return best;
}

// The reason IDA gave up, in the listing's words.
std::string failure(int flag, const Model& m, int singular, double time) {
    switch (flag) {
        case IDA_LSETUP_FAIL:
        case IDA_LSOLVE_FAIL:
            if (singular != 0)
                return "SINGULAR JACOBIAN AT NODE" + i6(m.NODNUM(singular)) + " AT TIME" +
                       e12(time);
            return "SINGULAR JACOBIAN AT TIME" + e12(time);
        case IDA_ERR_FAIL:
        case IDA_TOO_MUCH_ACC: return "THE ERROR TEST FAILS REPEATEDLY AT TIME" + e12(time);
        case IDA_RES_FAIL:
        case IDA_REP_RES_ERR:
        case IDA_FIRST_RES_FAIL: return "A TEMPERATURE IS NOT A FINITE NUMBER AT TIME" + e12(time);
        case IDA_NO_RECOVERY:
        case IDA_LINESEARCH_FAIL:
        case IDA_CONSTR_FAIL: return "THE NO-MASS NODES CANNOT BE BALANCED AT TIME" + e12(time);
        default: return "THE CORRECTOR DOES NOT CONVERGE AT TIME" + e12(time);
    }
}

}  // namespace

bool implicit_transient(Zef& z, const ImplicitOptions& o, const solver::TransientOutput& out,
                        long& steps) {
    Model& m = z.m;
    steps = 0;
    if (m.TSTOP <= m.TSTART) {
        stop_run(z, "THE ORBIT STOP TIME IS NOT AFTER THE ORBIT START TIME");
        return false;
    }
    solver::VARG(z);
    solver::VARR(z, 0);
    z.units.write(
        m.LUOUT,
        "(/,1X,'IMPLICIT INTEGRATION: VARIABLE ORDER BDF, KLU SPARSE SOLVER',/,1X,"
        "'RELATIVE TOLERANCE       = ',E10.3,/,1X,'ABSOLUTE TOLERANCE       = ',E10.3,/,1X,"
        "'MAXIMUM TIME STEP        = ',E10.3)",
        static_cast<float>(o.rtol), static_cast<float>(o.atol), static_cast<float>(o.max_step));
    // The printout's test for the last output of the run reads DTIME.
    if (!(m.DTIME > 0.0f)) m.DTIME = m.OUTINT;

    Network net(m);
    net.live_heaters = false;
    const int n = net.unknowns();
    Problem p{&m,
              &net,
              nullptr,
              model_temperatures(m),
              std::vector<double>(static_cast<std::size_t>(m.NTOT + 1)),
              std::vector<double>(static_cast<std::size_t>(n))};
    if (n == 0) {
        stop_run(z, "THE NETWORK HAS NO DIFFUSION OR ARITHMETIC NODE TO INTEGRATE");
        return false;
    }
    if (const int lone = net.flow_only(); lone != 0) {
        stop_run(z, flow_only_message(m, lone));
        return false;
    }
    SparseSystem sys(net);
    p.sys = &sys;
    N_Vector y = sys.vector(), yp = sys.vector(), id = sys.vector();
    double* yv = N_VGetArrayPointer(y);
    double* iv = N_VGetArrayPointer(id);
    for (int i = 1; i <= n; ++i) iv[i - 1] = i <= m.NDIFF ? 1.0 : 0.0;

    void* ida = IDACreate(sys.context());
    const auto fail = [&](const std::string& what) {
        long s = 0;
        IDAGetNumSteps(ida, &s);
        steps += s;
        IDAFree(&ida);
        stop_run(z, what);
        return false;
    };
    N_VConst(0.0, yp);
    for (int i = 1; i <= n; ++i) yv[i - 1] = p.x[static_cast<std::size_t>(i)];
    IDAInit(ida, residual, m.TSTART, y, yp);
    IDASetUserData(ida, &p);
    IDASetErrHandlerFn(ida, quiet, nullptr);
    IDASStolerances(ida, o.rtol, o.atol);
    IDASetLinearSolver(ida, sys.solver(), sys.matrix());
    IDASetJacFn(ida, jacobian);
    IDASetId(ida, id);
    IDASetMaxNumSteps(ida, 100000);
    if (o.max_step > 0.0) IDASetMaxStep(ida, o.max_step);

    const bool plotting = m.PLTINT != 0.0f;
    m.TIME = m.TSTART;
    for (m.IORBIT = 1; m.IORBIT <= m.NORBIT; ++m.IORBIT) {
        if (m.IORBIT == 1)
            m.TORB = m.TNXOUT = m.TNXPLT = m.TSTART;
        else
            m.TORB = m.TNXOUT = m.TNXPLT = 0.0f;
        m.TPREV = 0.0f;
        out.print(z);
        if (m.PLTINT > 0.0f) out.plot(z);
        // Absolute time minus orbit time, for the whole orbit.
        const double offset = static_cast<double>(m.TIME) - m.TORB;
        double t0 = m.TORB;
        bool restart = true;
        do {
            double t1 = m.TSTOP;
            t1 = std::min(t1, static_cast<double>(m.TNXOUT));
            if (plotting) t1 = std::min(t1, static_cast<double>(m.TNXPLT));
            bool cut = false;  // a table point or a switching time: a restart
            if (m.NFLUX != 0)
                for (int k = 1; k <= m.NTIMES; ++k)
                    if (m.TIMES(k) > t0 && m.TIMES(k) <= t1) {
                        cut = cut || m.TIMES(k) == t1;
                        if (m.TIMES(k) < t1) {
                            t1 = m.TIMES(k);
                            cut = true;
                        }
                    }
            const double sw = next_switch(m, offset + t0) - offset;
            if (sw <= t1) {
                cut = true;
                t1 = sw;
            }
            if (!(t1 > t0)) {
                const double tried = (plotting && m.TNXPLT <= m.TNXOUT) ? m.PLTINT : m.OUTINT;
                return fail("THE TIME STEP NO LONGER ADVANCES THE TIME: STEP" + e12(tried) +
                            " AT TIME" + e12(m.TIME));
            }
            // The loads fixed over the interval: powers at its middle,
            // heaters from the temperatures at its start.
            std::vector<double> base(static_cast<std::size_t>(m.NTOT + 1), 0.0);
            for (int i = 1; i <= m.NACT; ++i) base[static_cast<std::size_t>(i)] = m.QCON(i);
            const double middle = offset + (t0 + t1) / 2.0;
            for (int k = 1; k <= m.NPOWER; ++k)
                if (power_on(m, k, middle)) base[static_cast<std::size_t>(m.PWNOD(k))] += m.PWR(k);
            for (int h = 1; h <= m.NHTR; ++h) {
                m.HTQ(h) = static_cast<float>(net.heater_power(h, p.x));
                base[static_cast<std::size_t>(m.HTRNOD(h))] += m.HTQ(h);
            }
            if (base != p.base) restart = true;
            p.base = base;

            if (restart) {
                long s = 0;
                IDAGetNumSteps(ida, &s);
                steps += s;
                for (int i = 1; i <= n; ++i) yv[i - 1] = p.x[static_cast<std::size_t>(i)];
                // Slopes of the diffusion nodes from their balance; the
                // no-mass nodes balanced by IDA.
                p.at(t0);
                std::vector<double> f(static_cast<std::size_t>(n));
                net.heat(p.x, f.data());
                double* dv = N_VGetArrayPointer(yp);
                for (int i = 1; i <= n; ++i)
                    dv[i - 1] = i <= m.NDIFF ? f[static_cast<std::size_t>(i - 1)] / m.CAP(i) : 0.0;
                IDAReInit(ida, t0, y, yp);
                if (m.NARITH != 0) {
                    const int flag = IDACalcIC(ida, IDA_YA_YDP_INIT, t1);
                    if (flag < 0)
                        return fail("THE NO-MASS NODES CANNOT BE BALANCED AT TIME" +
                                    e12(offset + t0));
                }
                restart = false;
            }
            IDASetStopTime(ida, t1);
            double reached = t0;
            int flag = 0;
            do {
                flag = IDASolve(ida, t1, &reached, y, yp, IDA_NORMAL);
            } while (flag == IDA_TOO_MUCH_WORK);
            if (flag < 0) return fail(failure(flag, m, sys.singular_node(), offset + reached));
            p.take(y);
            if (cut) restart = true;

            for (int h = 1; h <= m.NHTR; ++h)
                if (m.HTQ(h) != 0.0f) {
                    m.HTONT(h) += static_cast<float>(t1 - t0);
                    m.HTENG(h) += static_cast<float>((t1 - t0) * m.HTQ(h));
                }
            m.TPREV = static_cast<float>(t0);
            m.TORB = static_cast<float>(t1);
            m.TIME = static_cast<float>(offset + t1);
            t0 = t1;
            for (int i = 1; i <= n; ++i)
                m.T(i) = static_cast<float>(p.x[static_cast<std::size_t>(i)]);
            for (int i = 1; i <= n; ++i)
                if (!std::isfinite(m.T(i)))
                    return fail("TEMPERATURE OF NODE" + i6(m.NODNUM(i)) +
                                " IS NOT A FINITE NUMBER AT TIME" + e12(m.TIME));
            // The heat loads of the printout, at its time.
            std::vector<double> q;
            p.at(t1);
            net.impressed(p.x, q);
            for (int i = 1; i <= m.NACT; ++i)
                m.Q(i) = static_cast<float>(q[static_cast<std::size_t>(i)]);
            if (m.TORB >= m.TSTOP) m.TNXOUT = m.TNXPLT = m.TSTOP;
            if (m.TNXOUT == m.TORB) out.print(z);
            if (m.TNXPLT == m.TORB && m.PLTINT > 0.0f) out.plot(z);
            if (out.step != nullptr) out.step(z);
        } while (m.TORB < m.TSTOP);
    }
    long s = 0;
    IDAGetNumSteps(ida, &s);
    steps += s;
    IDAFree(&ida);

    for (int i = 1; i <= m.NTOT; ++i) {
        if (!std::isfinite(m.T(i) + m.TABS)) {
            stop_run(z, "TEMPERATURE OF NODE" + i6(m.NODNUM(i)) +
                            " IS NOT A FINITE NUMBER AT TIME" + e12(m.TIME));
            return false;
        }
    }
    for (int i = 1; i <= m.NTOT; ++i) m.T(i) = m.T(i) + m.TABS;
    model::write_final_temperatures(z.units, m.LUFIN, m);
    if (m.NHTR != 0) solver::heater_summary(z);
    z.units.write(m.LUOUT, "(/,1X,'IMPLICIT INTEGRATION: ',I10,' STEPS')",
                  static_cast<int>(std::min(steps, 2147483647L)));
    z.units.write(m.LUOUT, "(/,20X,'        <<<<< END OF JOB >>>>> ')");
    return true;
}

}  // namespace zef::extended
